// Hexadecimal constants: H' followed by at most eight characters and the
// next quote become 0x and those characters, anywhere in the line.
#pragma once

#include <cstddef>

// Characters between the quotes, counted in the text as the keywords and
// directives have left it.
inline constexpr std::size_t longest_constant = 8;

// A constant's quote follows an upper-case H, as written to the output.
inline constexpr char constant_letter = 'H';

// Whether the quote about to be written opens a constant: the character
// written just before it is that H. It may be the last character of the
// constant just written, whose closing quote is dropped.
inline bool opens_constant(const char* line_out, const char* out)
{
    return out != line_out && out[-1] == constant_letter;
}

// Turns the H just written and the opening quote into 0x; returns the new
// end of the output. The closing quote is then dropped.
inline char* begin_constant(char* out)
{
    out[-1] = '0';
    out[0] = 'x';
    return out + 1;
}
