// The character rules that the rules share: which character a byte is,
// case folding, the two case modes, and the operations that a byte class
// is written with.
//
// Characters are bytes, and only a byte's low seven bits say which character
// it is: 0xE9 reads as "i". The rules' own bytes (a constant's quote, the
// ";" where directives stop) are the exception: those are the byte itself.
#pragma once

#include <cstddef>

// How keywords and directives are compared: ignoring case (the default) or
// exactly (the option -z).
enum class case_mode { folded, exact };

// A byte class is one predicate, a template over its operand: a byte here,
// or the bytes of a vector part (vector.h has the same operations for
// those), so that a block and a byte are tested by the same words.
[[gnu::always_inline]] constexpr unsigned char seven_bits(unsigned char byte)
{
    return byte & 0x7F;
}
// Sets the case bit: A to Z become a to z, and every other identifier
// character but "_" (which becomes DEL) has the bit already.
[[gnu::always_inline]] constexpr unsigned char with_case_bit(unsigned char byte)
{
    return byte | 0x20;
}
[[gnu::always_inline]] constexpr bool is(unsigned char byte, unsigned char value)
{
    return byte == value;
}
[[gnu::always_inline]] constexpr bool in_range(unsigned char byte, unsigned char first, unsigned char last)
{
    return static_cast<unsigned char>(byte - first) <= static_cast<unsigned char>(last - first);
}

// Case folding, on seven-bit characters: A to Z become a to z.
[[gnu::always_inline]] constexpr unsigned char fold(unsigned char c)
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
[[gnu::always_inline]] constexpr char in_case_of_pair(std::size_t pair, std::size_t rows, char c)
{
    return pair >= rows ? upper_case(c) : c;
}
