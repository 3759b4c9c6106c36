// The constant rule: a hexadecimal constant, H' and at most eight
// characters up to the next quote in its line, becomes 0x and those
// characters, anywhere in the line, comments too.
#pragma once

#include "lexical.h"
#include "table_checks.h"

#include <cstddef>
#include <string_view>

// The letter, upper case only, and the quote are the bytes themselves.
inline constexpr char constant_letter = 'H';
inline constexpr char constant_quote = '\'';
template <class Bytes>
[[gnu::always_inline]] constexpr auto is_constant_quote(Bytes byte)
{
    return is(byte, constant_quote);
}
inline constexpr std::size_t longest_constant = 8;  // characters between the quotes
// Written in place of the letter and the opening quote; the closing quote
// is dropped.
inline constexpr std::string_view constant_prefix = "0x";

static_assert(constant_prefix.size() == 2 && is_printable(constant_prefix) &&
                  !holds(constant_prefix, constant_letter) && !holds(constant_prefix, constant_quote) &&
                  constant_letter != constant_quote && is_printable({&constant_letter, 1}) &&
                  is_printable({&constant_quote, 1}),
              "constant rule: the letter and the quote are two printable characters, and the prefix takes their "
              "place: two printable characters, neither of them the letter or the quote, so that it begins no "
              "constant");

// The rule on the output as it is written, which is the line as the other
// rules leave it. A quote opens a constant when the character written
// before it is the letter; the next quote of the line closes it when at
// most longest_constant characters were written between the two.
[[gnu::always_inline]] inline bool opens_constant(char before)
{
    return before == constant_letter;
}
[[gnu::always_inline]] inline bool closes_constant(const char* opening, const char* closing)
{
    return static_cast<std::size_t>(closing - opening - 1) <= longest_constant;
}
// The letter and the opening quote become the prefix; the closing quote is
// not written.
[[gnu::always_inline]] inline void write_constant(char* opening)
{
    constexpr char prefix[] = {constant_prefix[0], constant_prefix[1]};
    opening[-1] = prefix[0];
    opening[0] = prefix[1];
}
