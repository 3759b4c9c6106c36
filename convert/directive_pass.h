// The second pass: text-macro directives that begin with "#".
#pragma once

#include "substitution.h"

// Each replacement has the length of its key: the pass never changes the line's length.
// One pair a line, in table order.
// clang-format off
inline constexpr substitution directive_table[] = {
    {"#define", ".define"},
    {"#undefine", ".undefine"},
    {"#DEFINE", ".DEFINE"},
    {"#UNDEFINE", ".UNDEFINE"},
    {nullptr, nullptr},
};
// clang-format on

// Rewrites every directive key in line_buffer that stands before the first
// ";" and has at least one character after it.
void substitute_directives();
