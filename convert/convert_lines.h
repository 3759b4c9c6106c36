// The second stage: converts plain lines from their marks, each straight
// into the output. A plain line is its own text: it ends at its LF, at the
// CR of its CR LF or at a 0x1A, and holds no other CR and no NUL.
#pragma once

#include "classify.h"
#include "keywords.h"
#include "lexical.h"
#include "reading_rules.h"
#include "vector.h"

#include <cstddef>

// A text and what the walk needs to know of it.
struct line_source {
    const char* text;  // followed by vec::width readable bytes past the end it is given
    const text_marks& marks;
    case_mode mode;
    std::size_t longest;  // a longer line goes to the reading rules, byte by byte
};

// Room that a line of length bytes may take in the output: the most its
// keywords may lengthen it, its line end, and a block of writes may go past.
constexpr std::size_t converted_room(std::size_t length)
{
    return length + (length + 1) * keyword_growth_rate.added / keyword_growth_rate.per_bytes + line_end.size() +
           vec::width;
}

// The walk checks the length of the line under way, and how full the
// output is, once in every stretch of this many bytes.
inline constexpr std::size_t check_stretch = 1024;

// Where the walk writes: at `at`. When the lines before the one under way
// have filled the buffer to fill_to, they are handed on. Past fill_to, the
// buffer holds room for a line of longest bytes and for a line end for
// each line of a stretch: converted_room(longest + 1) + check_stretch bytes.
struct output_space {
    char* at;
    const char* fill_to;
};

// Where and why the walk stopped.
struct walk_end {
    enum class reason {
        text_ended,     // the text ran out; a line not yet complete begins at `at`
        reading_rules,  // the line at `at` is not plain: the reading rules take it
        output_full,    // the output is full enough to hand on: go on from `at`
        input_ended,    // a 0x1A began a read: nothing from `at` on is converted
    };
    reason why;
    std::size_t at;
    char* out;  // the end of what was written
};

// Converts the lines of text[begin, end), each followed by a line end, into
// out. When input_ended, what follows the last line end is a line too. The
// marks must hold vec::width bytes past end (as NUL bytes do). The build for
// the processor's vector unit runs (see vector_unit.cpp).
walk_end convert_lines(const line_source& source, std::size_t begin, std::size_t end, bool input_ended,
                       const output_space& out);
namespace vec {
inline namespace QCONV_VECTOR_UNIT {
walk_end convert_lines(const line_source& source, std::size_t begin, std::size_t end, bool input_ended,
                       const output_space& out);
}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec
