// The constant rule: a hexadecimal constant, H' and at most eight
// characters up to the next quote, becomes 0x and those characters,
// anywhere in the line, comments too; and how the walk rewrites one. It runs
// last, on the line as the keyword and directive rules left it.
#pragma once

#include "classify.h"
#include "directives.h"
#include "keywords.h"
#include "lexical.h"
#include "table_checks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The letter, upper case only, and the quote are the bytes themselves.
inline constexpr char constant_letter = 'H';
inline constexpr char constant_quote = '\'';
// Characters between the quotes, counted in the line as the keywords and
// directives have left it.
inline constexpr std::size_t longest_constant = 8;
// Written in place of the letter and the opening quote; the closing quote
// is dropped.
inline constexpr std::string_view constant_prefix = "0x";

constexpr bool is_quote(unsigned char byte)
{
    return byte == static_cast<unsigned char>(constant_quote);
}
inline vec::block quote_bytes(vec::block bytes)
{
    return vec::equal<static_cast<unsigned char>(constant_quote)>(bytes);
}

// ---- What the rule may be -------------------------------------------------

static_assert(constant_prefix.size() == 2 && is_printable(constant_prefix),
              "constant rule: the prefix takes the place of the letter and the opening quote: two characters");
static_assert(!holds(constant_prefix, constant_letter) && !holds(constant_prefix, constant_quote),
              "constant rule: the prefix holds neither the letter nor the quote, so that it begins no constant");
static_assert(!holds(constant_prefix, range_dash),
              "constant rule: the prefix holds no range dash '-', which the range rule of the keywords rewrites");
static_assert(is_printable(constant_quote) && !is_identifier_char(static_cast<unsigned char>(constant_quote)) &&
                  constant_quote != comment_start && constant_quote != range_dash &&
                  !may_begin_directive(static_cast<unsigned char>(constant_quote)),
              "constant rule: the quote is a character of its own: no identifier's, and none that the other rules "
              "look for");
static_assert(is_printable(constant_letter) && constant_letter != constant_quote,
              "constant rule: the letter is a printable character other than the quote");
static_assert(constant_letter != range_dash && constant_letter != range_separator && constant_quote != range_separator,
              "constant rule: the letter and the quote are none of the characters that the range rule of the "
              "keywords rewrites or writes");

// What the keywords and directives write must not make or hide a quote.
template <auto Key, std::size_t Row>
struct keyword_row_before_constants {
    static_assert(!holds(keyword_table[Row].replacement, constant_quote),
                  "keyword_table: a replacement holds no quote, with which a constant begins and ends");
    static constexpr bool passed = true;
};
static_assert(all_rows_hold<keyword_row_before_constants, keyword_table>(),
              "keyword_table: a row breaks what the constant rule needs");
template <auto Key, std::size_t Row>
struct directive_row_before_constants {
    static_assert(!holds(directive_table[Row].key, constant_quote) &&
                      !holds(directive_table[Row].replacement, constant_quote),
                  "directive_table: keys and replacements hold no quote, with which a constant begins and ends");
    static constexpr bool passed = true;
};
static_assert(all_rows_hold<directive_row_before_constants, directive_table>(),
              "directive_table: a row breaks what the constant rule needs");

// The longest text between the quotes that the keywords in it may bring down
// to longest_constant characters: a keyword that shortens its word lets the
// text be longer. Keywords stand one character apart at least.
inline constexpr std::size_t longest_constant_text = [] {
    // longest[c][k]: the longest text that comes to c characters, ending in
    // a keyword when k; -1 where none does.
    std::array<std::array<long, 2>, longest_constant + 1> longest{};
    for (auto& by_end : longest)
        by_end = {-1, -1};
    longest[0][0] = 0;
    for (std::size_t c = 0; c <= longest_constant; ++c) {
        for (std::size_t k = 0; k < 2; ++k) {
            if (longest[c][k] < 0)
                continue;
            if (c + 1 <= longest_constant)
                longest[c + 1][0] = std::max(longest[c + 1][0], longest[c][k] + 1);
            for (const keyword_row& row : keyword_table) {
                const std::size_t written = text_length(row.replacement);  // at least one
                if (k == 0 && c + written <= longest_constant)
                    longest[c + written][1] =
                        std::max(longest[c + written][1], longest[c][0] + static_cast<long>(text_length(row.key)));
            }
        }
    }
    long most = 0;
    for (const auto& by_end : longest)
        most = std::max({most, by_end[0], by_end[1]});
    return static_cast<std::size_t>(most);
}();
// How far past the opening quote the closing one may be looked for.
inline constexpr std::size_t constant_reach = longest_constant_text + 1;
static_assert(constant_reach <= window_bits,
              "keyword_table: keywords that shorten their words let a constant's text grow beyond the walk's "
              "look-ahead of 56 bytes");

// ---- The rule in the walk -----------------------------------------------------

// How long the text [from, to) between two quotes is once its keywords are
// replaced, as the rule counts it; keywords stop at the end of the code
// part. Out of the walk's way, as few constants hold words that may be
// keywords and are long enough to need it; Line as for rewrite_ranges.
template <class Line>
[[gnu::noinline]] std::size_t converted_length(const char* text, const text_marks& marks, std::size_t from,
                                               std::size_t to)
{
    std::size_t length = to - from;
    std::uint64_t words =
        bits_at(marks.key_start, from) & bits_below(length) & bits_before_first(bits_at(marks.code_end, from));
    for (; words != 0; words &= words - 1) {
        const std::size_t word = from + static_cast<std::size_t>(std::countr_zero(words));
        if (const keyword* found = find_keyword(text + word, word_length(marks, word), Line::mode))
            length = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(length) + found->growth);
    }
    return length;
}

// The constant rule at a quote, the one at `at` in the slice in hand: a
// quote after the letter, as it is written out, opens a constant when the
// next quote closes it soon enough; the closing quote is dropped. Line is the
// walk's line under way (convert_lines.cpp).
//
// A constant whose text holds nothing for the rules (no directive, no end of
// the code part, no word that may be a keyword) is written at once, closing
// quote and all, and its closing quote is returned; otherwise the walk goes
// on to the marks in it, and no_position is returned.
// The letter just written and the opening quote become the prefix; the
// constant's text begins at from.
template <class Line>
[[gnu::always_inline]] inline void begin_constant(Line& line, std::size_t from)
{
    line.out[-1] = constant_prefix[0];
    line.out[0] = constant_prefix[1];
    line.out += 1;
    line.copied = from;
}

// A constant whose text, from from, holds nothing for the rules: the prefix
// and its text, without its closing quote at closing, which it returns.
template <class Line>
[[gnu::always_inline]] inline std::size_t write_whole_constant(Line& line, std::size_t from, std::size_t closing)
{
    begin_constant(line, from);
    line.copy_to(closing);
    line.copied = closing + 1;
    return closing;
}

template <class Line>
[[gnu::always_inline]] inline std::size_t rewrite_constant(Line& line, std::size_t at, const slice_marks& slice)
{
    if (at == line.closing) {
        line.copy_to(at);
        line.copied = at + 1;
        line.closing = no_position;
        return no_position;
    }
    // Text not yet written is written as it is: the character it ends
    // with is the output's to be.
    const bool after_letter = line.copied < at ? line.text[at - 1] == constant_letter
                                               : line.out != line.line_out && line.out[-1] == constant_letter;
    if (!after_letter)
        return no_position;
    line.copy_to(at);
    const std::size_t from = at + 1;
    // Most constants hold nothing for the rules: the next marked byte is
    // their closing quote, in the slice in hand.
    const std::size_t bit = at - slice.base;
    const std::uint64_t marked = slice.all() >> bit >> 1;
    const auto gap = static_cast<std::size_t>(std::countr_zero(marked));
    if (gap <= longest_constant && bit + 1 + gap < slice_bytes &&
        is_quote(static_cast<unsigned char>(line.text[from + gap])))
        return write_whole_constant(line, from, from + gap);
    // The marks of the text that may be the constant's, from the slice in
    // hand when they all lie in it.
    const std::size_t offset = from - slice.base;
    slice_marks ahead;
    if (offset + constant_reach <= slice_bytes) {
        ahead = {from, slice.stops >> offset, slice.code_ends >> offset, slice.words >> offset,
                 slice.specials >> offset};
    } else {
        ahead = {from, bits_at(line.marks.text_stop, from), bits_at(line.marks.code_end, from),
                 bits_at(line.marks.key_start, from), bits_at(line.marks.special, from)};
    }
    std::uint64_t candidates = ahead.specials & bits_before_first(ahead.stops) & bits_below(constant_reach);
    std::size_t next = from + static_cast<std::size_t>(std::countr_zero(candidates));
    bool plain = true;
    while (candidates != 0 && !is_quote(static_cast<unsigned char>(line.text[next]))) {
        plain = false;  // a directive's first character
        candidates &= candidates - 1;
        next = from + static_cast<std::size_t>(std::countr_zero(candidates));
    }
    if (candidates == 0)
        return no_position;
    std::size_t length = next - from;
    const std::uint64_t inside = bits_below(length);
    const std::uint64_t words_inside = (line.flags & Line::past_code) == 0 ? ahead.words & inside : 0;
    const bool words = words_inside != 0;
    // A text that is short enough with every word grown the most a keyword
    // grows one needs no counting.
    if (words && length + static_cast<std::size_t>(std::popcount(words_inside)) * longest_growth > longest_constant)
        length = converted_length<Line>(line.text, line.marks, from, next);
    if (length > longest_constant)
        return no_position;
    if (plain && !words && (ahead.code_ends & inside) == 0)
        return write_whole_constant(line, from, next);
    begin_constant(line, from);
    line.closing = next;
    return no_position;
}
