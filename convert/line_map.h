// Which bytes of line_buffer are identifier characters, up to where the
// identifier pass ends, and what else the passes need to know of the line:
// found sixteen bytes at a time.
#pragma once

#include "line_buffer.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t line_map_words = line_buffer_size / 64;

// Bit i of a bitmap stands for byte i of line_buffer.
using line_bitmap = std::uint64_t[line_map_words];

struct line_map {
    line_bitmap identifier;  // identifier characters before code_end; bits after it are unspecified
    std::size_t code_end;    // the first byte whose low seven bits are NUL or ";"
    std::size_t length;      // the first NUL byte
    bool hash;               // a byte whose low seven bits are "#" stands before code_end
    bool quote;              // a "'" stands somewhere in the line
};

void map_line(line_map& map);

// The first clear bit at or after from, or line_buffer_size.
std::size_t next_clear(const line_bitmap bits, std::size_t from);
