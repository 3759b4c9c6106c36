// The files chosen together in the page, named by the command line's rules:
// each gets its output name, or the refusal that the command line would
// give it among the others.
#pragma once

#include "driver/file_name.h"

#include <span>

enum class refusal { none, too_long, overwrites_input, written_twice };

struct chosen_file {
    const char* name;  // the file's own name, all in one folder: a page sees no other
    file_name output;  // when not too long
    refusal refused;
};

// A name longer than the command line takes is refused, and takes no part
// in the rest. An output named as a chosen file, whose ASCII letters may be
// of either case, overwrites an input; else one named as an earlier file's
// output is written twice (no two chosen files are one file). False when
// the memory for the check cannot be had.
bool judge_chosen_files(std::span<chosen_file> files);
