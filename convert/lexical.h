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

// A byte class is one predicate, a template over its operand: a byte, or
// a part of the compilers' vector type (vector.h), on which the same
// operators act byte by byte; each(value) is the value in every byte of
// the operand, and a test gives true, or 0xFF in a vector's byte, where it
// holds.
template <class Bytes>
[[gnu::always_inline]] constexpr Bytes each(unsigned char value)
{
    return static_cast<Bytes>(Bytes{} + value);
}
template <class Bytes>
[[gnu::always_inline]] constexpr Bytes seven_bits(Bytes byte)
{
    return static_cast<Bytes>(byte & each<Bytes>(0x7F));
}
// With the case bit set, A to Z are a to z, and every other identifier
// character but "_" (which becomes DEL) is itself.
template <class Bytes>
[[gnu::always_inline]] constexpr Bytes with_case_bit(Bytes byte)
{
    return static_cast<Bytes>(byte | each<Bytes>(0x20));
}
// A byte's test is a number (the unary plus), which | combines without a
// warning.
template <class Bytes>
[[gnu::always_inline]] constexpr auto is(Bytes byte, unsigned char value)
{
    return +(byte == each<Bytes>(value));
}
template <class Bytes>
[[gnu::always_inline]] constexpr auto in_range(Bytes byte, unsigned char first, unsigned char last)
{
    return +(static_cast<Bytes>(byte - each<Bytes>(first)) <= each<Bytes>(static_cast<unsigned char>(last - first)));
}

// Case folding, on seven-bit characters: A to Z become a to z.
[[gnu::always_inline]] constexpr unsigned char fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
// A table lists each row once, in lower case; its pairs in both cases are
// the rows as written, then each row again in upper case: pair i of a table
// of n rows is row i % n, in upper case from n on.
[[gnu::always_inline]] constexpr char in_case_of_pair(std::size_t pair, std::size_t rows, char c)
{
    return pair >= rows && c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}
