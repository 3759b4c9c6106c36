// The third pass: hexadecimal constants H'..' become 0x.., also in comments.
#pragma once

#include <cstddef>

// Rewrites every H' followed within eight characters by a closing quote.
// Takes the line's length and returns it after the rewriting.
std::size_t convert_hex_constants(std::size_t length);
