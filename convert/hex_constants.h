// The constant pass: a hexadecimal constant, H' and at most eight
// characters up to the next quote in its line, becomes 0x and those
// characters, anywhere in the line, comments too.
#pragma once

#include "finders.h"
#include "table_checks.h"
#include "vector.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The letter, upper case only, and the quote are the bytes themselves.
inline constexpr char constant_letter = 'H';
inline constexpr char constant_quote = '\'';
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

// What the pass looks for: quotes, and the CR that ends a line.
struct quote_test {
    static constexpr bool holds(unsigned char byte) { return byte == constant_quote; }
    block in(const block& bytes) const { return equal(bytes, quote); }
    block quote = splat<constant_quote>();
};
struct line_end_test {
    static constexpr bool holds(unsigned char byte) { return byte == '\r'; }
    block in(const block& bytes) const { return equal(bytes, cr); }
    block cr = splat<'\r'>();
};

// The constant pass over text[0, size), whole lines each ended by CR LF,
// into out; returns the end of what it wrote. out has room for size bytes
// and width more. A constant never reaches past its line's CR.
[[gnu::always_inline]] inline char* rewrite_constants(const char* text, std::size_t size, char* out)
{
    finder<quote_test> quotes(text, 0, size);
    const line_end_test line_ends;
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
            (std::get<0>(classify(text + at + 1, line_ends)) & ((std::uint32_t{1} << inside) - 1)) != 0) {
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
