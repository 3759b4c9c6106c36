// What the passes need to know of line_buffer before they change it: where
// the letters that may begin a keyword and the quotes stand, where the code
// ends and where the line ends. Found sixteen bytes at a time.
#pragma once

#include "char_tables.h"
#include "line_buffer.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t line_map_words = line_buffer_size / 64;

// Bit i of a bitmap stands for byte i of line_buffer.
using line_bitmap = std::uint64_t[line_map_words];

// The letters that keys begin with, as a seven-bit value folds: a word that
// begins with any other character is no key.
constexpr bool is_key_letter(int c)
{
    const int folded = fold_table[c];
    return folded == 'e' || folded == 'i' || folded == 'l' || folded == 'm' || folded == 'n' || folded == '_';
}

struct line_map {
    // Key letters before code_end, less some that stand inside a word;
    // bits from code_end on are unspecified.
    line_bitmap key_letter;
    line_bitmap quote;     // every "'" of the line; bits from length on are unspecified
    std::size_t code_end;  // the first byte whose low seven bits are NUL or ";"
    std::size_t length;    // the first NUL byte
    bool hash;             // a byte whose low seven bits are "#" stands before code_end
    bool has_quote;
};

void map_line(line_map& map);

// Sets quote to the quotes of the first length bytes of line_buffer; the
// bits from length on are unspecified.
void map_quotes(line_bitmap quote, std::size_t length);

// The first set bit at or after from and before end (at most
// line_buffer_size), or end.
std::size_t next_set(const line_bitmap bits, std::size_t from, std::size_t end);
