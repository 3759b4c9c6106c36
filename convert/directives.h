// The directive rule: the text-macro directives, which begin with "#" and
// are found as plain substrings of the line, and how one is looked up.
#pragma once

#include "hex_constants.h"
#include "keywords.h"
#include "lexical.h"
#include "reading_rules.h"
#include "table_checks.h"
#include "vector.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

struct directive_row {
    const char* key;
    const char* replacement;
};

// Each key, in lower case, and its replacement, of the same length, first
// match first: every key is replaced wherever it stands before the line's
// first ";" (the byte itself), with at least one more character of the line
// after it. By default case is folded, by the seven bits, and a key in any
// case takes the form written here; exact (-z), a key in lower case takes
// it, one in upper case the same row in upper case (#DEFINE gives .DEFINE),
// and one in mixed case none.
// clang-format off
constexpr directive_row directive_table[] = {
    {"#define",   ".define"},
    {"#undefine", ".undefine"},
};
// clang-format on

// Directives are looked for before the line's first comment_start, the
// byte itself, where a key may begin: the character with which every key
// begins, by the seven bits.
inline constexpr char directive_start = directive_table[0].key[0];
template <class Bytes>
[[gnu::always_inline]] constexpr auto is_directive_start(Bytes byte)
{
    return is(seven_bits(byte), directive_start);
}

// ---- What the table may hold, row by row ----------------------------------

// Whether a text begins with the word of a directive's key, in either case.
constexpr bool begins_with_word(std::string_view text, std::string_view key)
{
    const std::string_view word = key.substr(1);
    return text.size() >= word.size() && std::ranges::equal(text.substr(0, word.size()), word, [](char a, char b) {
               return fold(static_cast<unsigned char>(a)) == fold(static_cast<unsigned char>(b));
           });
}
// Whether a replacement is printable and holds none of the bytes that the
// rules act on after the keyword and directive rules: a directive's start,
// ';', the range dash, the quote.
constexpr bool holds_no_rule_byte(std::string_view replacement)
{
    return is_printable(replacement) && !holds(replacement, directive_start) && !holds(replacement, comment_start) &&
           !holds(replacement, range_dash) && !holds(replacement, constant_quote);
}
static_assert(directive_start != range_dash && directive_start != comment_start && directive_start != constant_quote,
              "directive_table: the character that begins every key is no byte that another rule acts on ('-', ';', "
              "the quote)");
static_assert(row_breaking<directive_table,
                           [](const directive_row& row) {
                               const std::string_view key = row.key;
                               const std::string_view replacement = row.replacement;
                               return key[0] == directive_start && is_identifier(key.substr(1)) && is_lower_case(key) &&
                                      is_printable(key) && replacement.size() == key.size() &&
                                      holds_no_rule_byte(replacement) &&
                                      std::ranges::none_of(keyword_table, [&key](const keyword_row& keyword) {
                                          return begins_with_word(keyword.key, key) ||
                                                 begins_with_word(keyword.replacement, key);
                                      });
                           }> == std::size(directive_table),
              "directive_table: a key is the character that begins every key and one word in lower case (its "
              "upper-case row is derived), which no key or replacement of keyword_table begins with, as the "
              "keyword rule, run first, would change or make it; a replacement is printable and as long as its "
              "key, so that whether a character of the line follows a key is said of the line as it was read, "
              "and holds none of the bytes that the rules act on after it (a key's first character, ';', '-', "
              "the quote)");

// ---- The rule -------------------------------------------------------------

namespace vec {
inline namespace QCONV_VECTOR_UNIT {

// The table as the rule reads it: walk.cpp's, which walk.cpp defines this
// reference to (and says why).
extern const directive_row (&directives)[std::size(directive_table)];

// Writes to out the replacement of the first pair whose key stands at text
// with a byte of its line after it, and gives its length; 0 when none does.
// The pairs are the rows, then each in upper case.
[[QCONV_RARE_PATH]] inline std::size_t replace_directive(const char* text, case_mode mode, char* out)
{
    constexpr std::size_t rows = std::size(directive_table);
    for (std::size_t pair = 0; pair < 2 * rows; ++pair) {
        const directive_row& row = directives[pair % rows];
        bool same = true;
        std::size_t length = 0;
        for (; row.key[length] != '\0' && same; ++length) {
            const auto byte = static_cast<unsigned char>(text[length]);
            const auto key = static_cast<unsigned char>(in_case_of_pair(pair, rows, row.key[length]));
            same = mode == case_mode::exact ? byte == key : fold(::seven_bits(byte)) == fold(key);
        }
        if (same && !stops_text(static_cast<unsigned char>(text[length]))) {
            for (std::size_t i = 0; i < length; ++i)
                out[i] = in_case_of_pair(pair, rows, row.replacement[i]);
            return length;
        }
    }
    return 0;
}

}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec
