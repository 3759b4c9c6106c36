// A block of plain lines converted: each line through the keyword pass, then
// the whole block through the directive pass and the constant pass, which
// give on whole lines what they give on each line alone. A plain line is its
// own text: it ends at its LF, at the CR of its CR LF or at a 0x1A, and
// holds no other CR and no NUL.
#pragma once

#include "keywords.h"
#include "lexical.h"
#include "reading_rules.h"
#include "vector.h"

#include <cstddef>

// The lines of text[begin, end), each followed by a line end. When
// input_ended, what follows the last line end is a line too. A longer line
// than longest goes to the reading rules. text is followed by 2 * vec::width
// NUL bytes, which end it for the finders. No byte of text[begin,
// stop_free_to) ends a line: a line that an earlier block left unfinished is
// not searched again for its end.
struct line_source {
    const char* text;
    std::size_t begin;
    std::size_t end;
    bool input_ended;
    std::size_t longest;
    case_mode mode;
    std::size_t stop_free_to;
};

// Room that a line of length bytes may take after the keyword pass: what
// its keywords may add, its line end, and one store of a replacement past it.
constexpr std::size_t converted_room(std::size_t length)
{
    return length + (length + 1) * keyword_growth_rate.added / keyword_growth_rate.per_bytes + line_end.size() +
           longest_text;
}

// No line is begun once a block holds this much; the work buffer and the
// output hold the longest line after that, and what the finders read past.
inline constexpr std::size_t block_fill = 16384;
inline constexpr std::size_t block_room = block_fill + converted_room(piece_size) + 2 * vec::width;

// Where and why the block ended.
struct block_end {
    enum class reason {
        text_ended,     // the text ran out; a line not yet complete begins at `at`
        block_full,     // go on from `at`
        reading_rules,  // the line at `at` is not plain: the reading rules take it
        input_ended,    // a 0x1A began a read: nothing from `at` on is converted
    };
    reason why;
    std::size_t at;
    char* out;  // the end of what was written
};

// Converts the next lines of source through work, both of block_room bytes,
// into out. The build for the processor's vector unit runs (vector_unit.cpp).
block_end convert_block(const line_source& source, char* work, char* out);
namespace vec {
inline namespace QCONV_VECTOR_UNIT {
block_end convert_block(const line_source& source, char* work, char* out);
}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec
