// The outputs a run has written: by identity, each with the input it was
// written for, and by the size and time each had once closed.
#pragma once

#include "textio/file_system.h"

#include <cstddef>
#include <type_traits>
#include <utility>

struct written_output {
    file_identity output;
    file_identity input;
};

// What an entry is found by.
inline const file_identity& output_of(const written_output& entry)
{
    return entry.output;
}

inline const file_stamp& output_of(const file_stamp& stamp)
{
    return stamp;
}

// Sorted runs whose sizes are the powers of two that make up the count,
// largest first, like the digits of a binary number: adding an entry merges
// the runs it completes, so that each entry is merged at most log n times
// (n log n in all, where inserting into one sorted array would move n
// entries each time), and a search looks into at most log n runs. The
// memory is given once: room for every output of the run, and as much
// again to merge in. Entry is a written_output, found by its output, or a
// file_stamp, found by itself.
template <typename Entry>
class written_outputs {
public:
    // Both hold capacity entries.
    written_outputs(Entry* entries, Entry* scratch, std::size_t capacity);

    // Records an output; at most capacity of them.
    void add(const Entry& entry);

    using key = std::remove_cvref_t<decltype(output_of(std::declval<const Entry&>()))>;

    // An entry whose output is the one given, or null.
    const Entry* find(const key& output) const;

private:
    Entry* entries_;
    Entry* scratch_;
    std::size_t capacity_;
    std::size_t count_ = 0;
};

extern template class written_outputs<written_output>;
extern template class written_outputs<file_stamp>;
