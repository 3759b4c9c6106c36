// The text-macro directives, which begin with "#", and where they are found.
#pragma once

#include "lexical.h"
#include "substitution.h"

#include <cstddef>

// Each replacement has the length of its key.
// clang-format off
inline constexpr substitution directive_table[] = {
    {"#define", ".define"},
    {"#undefine", ".undefine"},
    {"#DEFINE", ".DEFINE"},
    {"#UNDEFINE", ".UNDEFINE"},
    {nullptr, nullptr},
};
// clang-format on

inline constexpr std::size_t longest_directive = 9;

// Directives are found before the first ";" byte of a line (not 0xBB, as for
// keywords): the byte that ends that part of the text.
constexpr bool ends_directive_part(unsigned char byte)
{
    return byte == ';';
}

// The first pair whose key stands at text, as a plain substring, with at
// least one more character after it; remaining counts the bytes from text
// to the end of the line. Null if none.
const substitution* find_directive(const char* text, std::size_t remaining, case_mode mode);
