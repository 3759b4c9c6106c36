// The conversion of one line, and its first pass: keywords before the comment.
#pragma once

#include "substitution.h"

#include <cstddef>

// One pair a line, in table order.
// clang-format off
inline constexpr substitution keyword_table[] = {
    {"list", ".list"},
    {"nolist", ".nlist"},
    {"equ", "=:"},
    {"if", ".if"},
    {"else", ".else"},
    {"ifdef", ".ifdef"},
    {"ifndef", ".ifndef"},
    {"endif", ".endif"},
    {"messg", ".msg"},
    {"__maxram", ".maxram"},
    {"__badram", ".badram"},
    {"LIST", ".LIST"},
    {"NOLIST", ".NLIST"},
    {"EQU", "=:"},
    {"IF", ".IF"},
    {"ELSE", ".ELSE"},
    {"IFDEF", ".IFDEF"},
    {"IFNDEF", ".IFNDEF"},
    {"ENDIF", ".ENDIF"},
    {"MESSG", ".MSG"},
    {"__MAXRAM", ".MAXRAM"},
    {"__BADRAM", ".BADRAM"},
    {nullptr, nullptr},
};
// clang-format on

// Converts line_buffer in place: keywords, then directives, then constants.
// Returns the length of the converted line.
std::size_t convert_line();

// Replaces the identifier word, which ends at line_cursor, when it is a
// keyword, and leaves the cursor behind the replacement. True when replaced.
bool substitute_keyword(const char* word);
