// The outputs a run has written, in sorted runs that merge as a binary
// count carries: by identity, and by the size and time each had once
// closed, each with the input it was written for.
#pragma once

#include "textio/file_system.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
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

// Where identities need not be kept, an output is known by its size and
// time, and its input by the identity the run began with: the same input
// named twice may be opened under new numbers.
struct written_stamp {
    file_stamp output;
    file_identity input;
};

inline const file_stamp& output_of(const written_stamp& entry)
{
    return entry.output;
}

// Sorted runs whose sizes are the powers of two that make up the count,
// largest first, like the digits of a binary number: adding an entry merges
// the runs it completes, so that each entry is merged at most log n times
// (n log n in all, where inserting into one sorted array would move n
// entries each time), and a search looks into at most log n runs. The
// memory is given once: room for every output of the run, and as much
// again to merge in. Entry is a written_output or a written_stamp, found
// by its output.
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

template <typename Entry>
written_outputs<Entry>::written_outputs(Entry* entries, Entry* scratch, std::size_t capacity)
    : entries_(entries), scratch_(scratch), capacity_(capacity)
{
}

template <typename Entry>
void written_outputs<Entry>::add(const Entry& entry)
{
    if (count_ == capacity_)
        return;
    entries_[count_] = entry;
    // The new entry is a run of one; while the run before it is as long,
    // the two become one run twice as long.
    for (std::size_t run_length = 1; (count_ & run_length) != 0; run_length *= 2) {
        Entry* const first = entries_ + count_ + 1 - 2 * run_length;
        std::merge(first, first + run_length, first + run_length, first + 2 * run_length, scratch_,
                   [](const Entry& a, const Entry& b) { return output_of(a) < output_of(b); });
        std::memcpy(first, scratch_, 2 * run_length * sizeof(Entry));
    }
    ++count_;
}

template <typename Entry>
const Entry* written_outputs<Entry>::find(const key& output) const
{
    const Entry* run_begin = entries_;
    for (std::size_t run_length = std::bit_floor(count_); run_length != 0; run_length /= 2) {
        if ((count_ & run_length) == 0)
            continue;
        const Entry* const found =
            std::lower_bound(run_begin, run_begin + run_length, output,
                             [](const Entry& entry, const key& wanted) { return output_of(entry) < wanted; });
        if (found != run_begin + run_length && output_of(*found) == output)
            return found;
        run_begin += run_length;
    }
    return nullptr;
}
