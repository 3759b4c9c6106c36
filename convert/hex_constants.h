// The constant pass: a hexadecimal constant, H' and at most eight
// characters up to the next quote in its line, becomes 0x and those
// characters, anywhere in the line, comments too.
#pragma once

#include "finders.h"
#include "table_checks.h"
#include "vector.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The letter, upper case only, and the quote are the bytes themselves.
inline constexpr char constant_letter = 'H';
inline constexpr char constant_quote = '\'';
constexpr bool is_constant_quote(unsigned char byte)
{
    return byte == constant_quote;
}
inline constexpr std::size_t longest_constant = 8;  // characters between the quotes
// Written in place of the letter and the opening quote; the closing quote
// is dropped.
inline constexpr std::string_view constant_prefix = "0x";

static_assert(constant_prefix.size() == 2 && is_printable(constant_prefix),
              "constant rule: the prefix takes the place of the letter and the opening quote: two characters");
static_assert(!holds(constant_prefix, constant_letter) && !holds(constant_prefix, constant_quote),
              "constant rule: the prefix holds neither the letter nor the quote, so that it begins no constant");
static_assert(is_printable(constant_letter) && is_printable(constant_quote) && constant_letter != constant_quote,
              "constant rule: the letter and the quote are two printable characters, none of a line's end");

namespace vec {
inline namespace QCONV_VECTOR_UNIT {

// Whether a CR stands among the count bytes at text, count at most width.
[[gnu::always_inline]] inline bool holds_carriage_return(const char* text, std::size_t count)
{
#ifdef QCONV_NO_VECTOR_UNIT
    return std::memchr(text, '\r', count) != nullptr;
#else
    return (bits(equal(load(text), splat('\r'))) & ((std::uint64_t{1} << count) - 1)) != 0;
#endif
}

// The constant pass over text[0, size), whole lines each ended by CR LF,
// into out; returns the end of what it wrote. out has room for size bytes
// and width more. A constant never reaches past its line's CR.
[[gnu::always_inline]] inline char* rewrite_constants(const char* text, std::size_t size, char* out)
{
    finder<is_constant_quote> quotes(text, 0, size);
    std::size_t copied = 0;  // text[0, copied) is written
    std::size_t at = quotes.next();
    while (at < size) {
        const std::size_t next = quotes.next();
        // A quote opens a constant after the letter as it is written out
        // (the byte before it, or the end of the constant just before it)
        // when the next quote closes it in the same line, soon enough.
        const char before = copied < at ? text[at - 1] : copied == 0 ? '\0' : out[-1];
        const std::size_t inside = next - at - 1;  // characters between the quotes
        if (before != constant_letter || inside > longest_constant || next >= size ||
            holds_carriage_return(text + at + 1, inside)) {
            at = next;
            continue;
        }
        copy(out, text + copied, at - copied);
        out += at - copied;
        out[-1] = constant_prefix[0];
        *out = constant_prefix[1];
        copy(out + 1, text + at + 1, inside);
        out += next - at;
        copied = next + 1;
        at = quotes.next();
    }
    copy(out, text + copied, size - copied);
    return out + (size - copied);
}

}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec
