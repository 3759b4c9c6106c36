// The third pass: hexadecimal constants H'..' become 0x.., also in comments.
#pragma once

#include "line_map.h"

#include <cstddef>

// Rewrites every H' followed within eight characters by a closing quote.
// Takes the line's length and its quotes, the bits before quote_end, each
// quote standing shift bytes from its bit; returns the length after the rewriting.
std::size_t convert_hex_constants(std::size_t length, const line_bitmap quotes, std::size_t quote_end, long shift);
