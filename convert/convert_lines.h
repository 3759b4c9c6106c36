// The second stage: converts plain lines from their marks, each straight
// into the output. A plain line is its own text: it ends at its LF, at the
// CR of its CR LF or at a 0x1A, and holds no other CR and no NUL.
#pragma once

#include "classify.h"
#include "lexical.h"
#include "vector.h"

#include <cstddef>

// A text and what the walk needs to know of it.
struct line_source {
    const char* text;  // followed by vec::width readable bytes past the end it is given
    const text_marks& marks;
    case_mode mode;
    std::size_t longest;  // a longer line goes to the reading rules, byte by byte
};

// Room that a line of length bytes may take in the output: a replacement is
// at most one character longer than its word, and words of two or more
// stand apart, so a line grows by a third at most; its line end; and a
// block of writes may go past.
constexpr std::size_t converted_room(std::size_t length)
{
    return length + length / 3 + 1 + 2 + vec::width;
}

// Where the walk writes: at `at`, in a buffer that begins at begin. When
// the output has passed fill_to, the lines before the line under way are
// handed on; the buffer holds converted_room(longest) bytes past fill_to.
struct output_space {
    char* begin;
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
// marks must hold vec::width bytes past end (as NUL bytes do).
walk_end convert_lines(const line_source& source, std::size_t begin, std::size_t end, bool input_ended,
                       const output_space& out);
