// The files chosen together in the page, named by the command line's rules:
// each gets its output's name, or the refusal that the command line would
// give it among the others.
#pragma once

#include "driver/file_name.h"

#include <span>

struct chosen_file {
    const char* name;  // the file's own name, all in one folder: a page sees no other
    bool too_long;     // longer than the command line takes
    file_name output;  // when not too long
    // Why the output may not be written, in the command line's words
    // ("overwrite input", "write twice"), or null.
    const char* refused;
};

// A name that is too long takes no part in the rest. An output named as a
// chosen file, with ASCII letters of either case, overwrites an input; else
// one named as an earlier file's output is written twice (no two chosen
// files are one file). False when the memory for the check cannot be had.
bool judge_chosen_files(std::span<chosen_file> files);
