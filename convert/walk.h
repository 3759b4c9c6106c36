// Stage 2 of the conversion, the walk: plain lines converted in one walk
// over what the find gives (find.h), in the order of the text, each rule
// acting where its events stand. A plain line is its own text: it ends at
// its LF or at the CR of its CR LF, and holds no other CR, no 0x1A and no
// NUL.
#pragma once

#include "keywords.h"
#include "lexical.h"
#include "vector.h"

#include <cstddef>

// The lines of text[begin, end), each followed by a line end. A longer line
// than longest goes to the reading rules, and so does a line that the text
// ends when input_ended, which otherwise waits for more text. text is
// followed by a NUL and vec::text_padding bytes in all. No block is begun
// once fill bytes are written.
struct line_source {
    const char* text;
    std::size_t begin;
    std::size_t end;
    bool input_ended;
    std::size_t longest;
    case_mode mode;
    std::size_t fill;
};

// Room for the output of size bytes of input: each byte may become two (a
// LF its line end), each word grows by what a keyword adds at most, the
// last line gets its line end, and one store of a replacement or a part
// may go past it.
constexpr std::size_t output_room(std::size_t size)
{
    return 2 * size + (size + 1) / 2 * most_added + 2 + longest_text;
}

// Where and why the walk ended.
struct walk_end {
    enum class reason {
        text_ended,     // the text ran out; a line not yet complete begins at `at`
        output_full,    // fill bytes are written: go on from `at`
        reading_rules,  // the line at `at` is not plain: the reading rules take it
    };
    reason why;
    std::size_t at;
    char* out;  // the end of what was written
};

// Converts the lines of source into out, which has fill + output_room(end -
// begin) bytes. The build for the processor's vector unit runs
// (vector_unit.cpp).
walk_end walk_lines(const line_source& source, char* out);
namespace vec {
inline namespace QCONV_VECTOR_UNIT {
walk_end walk_lines(const line_source& source, char* out);
}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec
