// What the names of a run's files show before any file is touched: an
// output named as an input, or as an earlier output of another input.
#pragma once

#include "textio/file_system.h"

#include <cstddef>
#include <span>

// A file argument whose input exists.
struct named_input {
    const char* argument;
    file_identity folder;  // of the input, and so of the output
    file_identity input;
};

enum class name_clash { none, overwrites_input, written_twice };

struct first_name_clash {
    name_clash clash;
    std::size_t which;  // the input whose output clashes
};

// The first input, in the order given, whose output has the name of an
// input of the run (any of them), or else the name of an earlier input's
// output where that input is another file. A name is a folder, by
// identity, and a name in it whose ASCII letters may be of either case.
// False when the memory for the check cannot be had.
bool find_first_name_clash(std::span<const named_input> inputs, first_name_clash& found);
