// The outputs a run has written, each with the input it was written for,
// searched by the output's identity.
#pragma once

#include "textio/file_system.h"

#include <cstddef>

struct written_output {
    file_identity output;
    file_identity input;
};

// Sorted runs whose sizes are the powers of two that make up the count,
// largest first, like the digits of a binary number: adding an entry merges
// the runs it completes, so that each entry is merged at most log n times
// (n log n in all, where inserting into one sorted array would move n
// entries each time), and a search looks into at most log n runs. The
// memory is given once: room for every output of the run, and as much
// again to merge in.
class written_outputs {
public:
    // Both hold capacity entries.
    written_outputs(written_output* entries, written_output* scratch, std::size_t capacity);

    // Records an output; at most capacity of them.
    void add(const written_output& entry);

    // An output written with the identity given, or null.
    const written_output* find(const file_identity& output) const;

private:
    written_output* entries_;
    written_output* scratch_;
    std::size_t capacity_;
    std::size_t count_ = 0;
};
