// The character rules that the passes share: which character a byte is,
// case folding, and the two case modes.
//
// Characters are bytes, and only a byte's low seven bits say which character
// it is: 0xE9 reads as "i". The rules' own bytes (a constant's quote, the
// ";" where directives stop) are the exception: those are the byte itself.
#pragma once

#include <cstddef>

// How keywords and directives are compared: ignoring case (the default) or
// exactly (the option -z).
enum class case_mode { folded, exact };

constexpr unsigned char seven_bits(unsigned char byte)
{
    return byte & 0x7F;
}

// Case folding, on seven-bit characters: A to Z become a to z.
constexpr unsigned char fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
constexpr char upper_case(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

// A table lists each row once, in lower case; its pairs in both cases are
// the rows as written, then each row again in upper case: pair i of a table
// of n rows is row i % n, in upper case from n on.
constexpr char in_case_of_pair(std::size_t pair, std::size_t rows, char c)
{
    return pair >= rows ? upper_case(c) : c;
}
