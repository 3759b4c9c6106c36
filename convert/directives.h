// The directive rule: the text-macro directives, which begin with "#" and
// are found as plain substrings of the line, and how the walk replaces one.
// It runs after the keyword rule, on the line as that rule left it.
#pragma once

#include "classify.h"
#include "keywords.h"
#include "lexical.h"
#include "table_checks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

struct substitution {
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
inline constexpr substitution directive_table[] = {
    {"#define",   ".define"},
    {"#undefine", ".undefine"},
};
// clang-format on

// Directives are found before the line's first comment_start, the byte
// itself (not 0xBB, as for keywords).
constexpr bool ends_directive_part(unsigned char byte)
{
    return byte == comment_start;
}

// ---- What follows from the table --------------------------------------------

// The rows in both cases: the rows as written, then each in upper case.
inline constexpr std::size_t directive_rows = std::size(directive_table);
inline constexpr std::size_t directive_count = 2 * directive_rows;

// The characters with which the keys begin: where a directive may begin.
inline constexpr char_set directive_starts = [] {
    char_set set;
    for (const substitution& pair : directive_table)
        set.has[static_cast<unsigned char>(pair.key[0])] = true;
    return set;
}();
constexpr bool may_begin_directive(unsigned char byte)
{
    return in_set(directive_starts, byte);
}
inline vec::block directive_start_bytes(vec::block seven)
{
    return in_set<directive_starts>(seven);
}

inline constexpr std::size_t longest_directive = [] {
    std::size_t longest = 0;
    for (const substitution& pair : directive_table)
        longest = std::max(longest, text_length(pair.key));
    return longest;
}();

// ---- What the table may hold, row by row ----------------------------------
//
// The walk replaces the directives of the text as it was written, at each
// "#" the first pair that matches there, in one pass with the keywords. That
// gives what the rule gives on the line as the keywords left it, a pair at a
// time, because matches never overlap or come about anew: no key holds a
// directive's first character past its own first, and no replacement holds
// one; no key holds a character with which a replacement may begin where it
// stands; and no word in a key can be a keyword, which the keyword rule
// would have replaced first.

constexpr bool holds_any_of(std::string_view text, const char_set& set)
{
    return std::ranges::any_of(text, [&set](char c) { return in_set(set, static_cast<unsigned char>(c)); });
}
constexpr bool same_folded(char a, char b)
{
    return fold(seven_bits(static_cast<unsigned char>(a))) == fold(seven_bits(static_cast<unsigned char>(b)));
}
// Whether a keyword begins with run (when open: the word may go on past
// it in the line) or is run, compared folded.
constexpr bool may_be_keyword(std::string_view run, bool open)
{
    return std::ranges::any_of(keyword_table, [run, open](const keyword_row& row) {
        const std::string_view key = row.key;
        if (key.size() < run.size() || (!open && key.size() != run.size()))
            return false;
        for (std::size_t i = 0; i < run.size(); ++i)
            if (!same_folded(key[i], run[i]))
                return false;
        return true;
    });
}
// Whether a word of the key, past its first character, may be a keyword.
constexpr bool holds_a_keyword(std::string_view key)
{
    for (std::size_t at = 1; at < key.size(); ++at) {
        const auto c = static_cast<unsigned char>(key[at]);
        if (!is_letter(c) || is_identifier_char(static_cast<unsigned char>(key[at - 1])))
            continue;  // words begin with a letter where none goes before
        std::size_t end = at;
        while (end < key.size() && is_identifier_char(static_cast<unsigned char>(key[end])))
            ++end;
        if (may_be_keyword(key.substr(at, end - at), end == key.size()))
            return true;
    }
    return false;
}
// Whether text that a replacement wrote may be part of a match of the key.
// A directive's replacement may stand anywhere after the key's first
// character; a keyword's only where a word may begin, after a character
// that is no identifier's, as the one that parted its word from the text
// before.
constexpr bool holds_a_replacement_start(std::string_view key)
{
    for (std::size_t at = 1; at < key.size(); ++at) {
        const char c = key[at];
        if (std::ranges::any_of(directive_table,
                                [c](const substitution& pair) { return same_folded(pair.replacement[0], c); }))
            return true;
        if (!is_identifier_char(static_cast<unsigned char>(key[at - 1])) &&
            std::ranges::any_of(keyword_table,
                                [c](const keyword_row& row) { return same_folded(row.replacement[0], c); }))
            return true;
    }
    return false;
}

template <auto Key, std::size_t Row>
struct directive_row_check {
    static constexpr std::string_view key = directive_table[Row].key;
    static constexpr std::string_view replacement = directive_table[Row].replacement;
    static_assert(holds_no_upper_case(key),
                  "directive_table: a key is written in lower case; its upper-case row is derived");
    static_assert(key.size() == replacement.size(), "directive_table: a replacement has the length of its key");
    static_assert(is_printable(key) && is_printable(replacement),
                  "directive_table: keys and replacements hold printable characters only");
    static_assert(!is_identifier_char(static_cast<unsigned char>(key[0])),
                  "directive_table: a key begins with a character that is no identifier's, as \"#\"");
    static_assert(!holds_any_of(key.substr(1), directive_starts) && !holds_any_of(replacement, directive_starts),
                  "directive_table: past its first character a key holds no character with which a key begins, and "
                  "a replacement none, so that no match overlaps another or comes about anew");
    static_assert(!holds(key, comment_start) && !holds(replacement, comment_start),
                  "directive_table: keys and replacements hold no \";\": where it stands, the code part ends");
    static_assert(!holds(key, range_dash) && !holds(replacement, range_dash) && !holds(key, range_separator),
                  "directive_table: keys and replacements hold no range dash, which the range rule of the "
                  "keywords rewrites, and keys no range separator, which it writes");
    static_assert(!holds_a_replacement_start(key),
                  "directive_table: a key holds no character with which a replacement may begin where it stands "
                  "(any directive's past the key's first character, a keyword's where a word may begin), so that "
                  "it matches no text that a replacement wrote");
    static_assert(!holds_a_keyword(key), "directive_table: no word in a key may be a keyword, which the keyword rule "
                                         "would replace before the directives are looked for");
    static_assert(key.size() + 1 <= window_bits,
                  "directive_table: a key and the character after it lie within the walk's look-ahead of 56 bytes");
    static constexpr bool passed = true;
};
static_assert(all_rows_hold<directive_row_check, directive_table>(), "directive_table: a row breaks a check above");

// What the keywords write must not make or move a directive.
template <auto Key, std::size_t Row>
struct keyword_row_before_directives {
    static constexpr std::string_view replacement = keyword_table[Row].replacement;
    static_assert(!holds_any_of(replacement, directive_starts) && !holds(replacement, comment_start),
                  "keyword_table: a replacement holds no character with which a directive begins, and no \";\", "
                  "where directives stop");
    static constexpr bool passed = true;
};
static_assert(all_rows_hold<keyword_row_before_directives, keyword_table>(),
              "keyword_table: a row breaks what the directive rule needs");
static_assert(!may_begin_directive(range_separator) && !may_begin_directive(range_dash),
              "range rule: neither the dash nor the separator is a character with which a directive begins");

// ---- The rule in the walk -----------------------------------------------------

// A directive as the walk looks for it and writes it, in one of its cases.
struct directive {
    char key[longest_directive];
    char replacement[longest_directive];
    std::size_t length;
};

namespace directive_lookup {

inline constexpr auto directives = [] {
    std::array<directive, directive_count> result{};
    for (std::size_t pair = 0; pair < directive_count; ++pair) {
        const substitution& row = directive_table[pair % directive_rows];
        result[pair].length = text_length(row.key);
        for (std::size_t i = 0; i < result[pair].length; ++i) {
            result[pair].key[i] = in_case_of_pair(pair, directive_rows, row.key[i]);
            result[pair].replacement[i] = in_case_of_pair(pair, directive_rows, row.replacement[i]);
        }
    }
    return result;
}();

constexpr bool matches(const char* text, std::string_view key, case_mode mode)
{
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto wanted = static_cast<unsigned char>(key[i]);
        if (mode == case_mode::exact ? byte != wanted : fold(seven_bits(byte)) != fold(wanted))
            return false;
    }
    return true;
}

}  // namespace directive_lookup

// The first pair whose key stands at text + at, with at least one more
// character of its line after it, or null. Out of the walk's way, as few
// lines have directives; Line as for rewrite_ranges.
template <class Line>
[[gnu::noinline]] const directive* directive_key_at(const char* text, const text_marks& marks, std::size_t at)
{
    constexpr case_mode mode = Line::mode;
    using namespace directive_lookup;
    // Keys are seven-bit text: in exact case no other byte begins one.
    const auto first = static_cast<unsigned char>(text[at]);
    if (mode == case_mode::exact && first != seven_bits(first))
        return nullptr;
    // The bytes of the line from at on, as far as the longest key and one more.
    const std::uint64_t stops = bits_at(marks.text_stop, at) & bits_below(longest_directive + 1);
    const std::size_t remaining =
        stops != 0 ? static_cast<std::size_t>(std::countr_zero(stops)) : longest_directive + 1;
    for (const directive& pair : directives)
        if (pair.length < remaining && matches(text + at, {pair.key, pair.length}, mode))
            return &pair;
    return nullptr;
}

// The directive rule at a character that may begin one. Line is the walk's
// line under way (convert_lines.cpp).
template <class Line>
[[gnu::always_inline]] inline void replace_directive(Line& line, std::size_t at)
{
    if ((line.flags & Line::past_semicolon) != 0)
        return;
    const directive* found = directive_key_at<Line>(line.text, line.marks, at);
    if (found == nullptr)
        return;
    line.copy_to(at);
    std::memcpy(line.out, found->replacement, found->length);
    line.out += found->length;
    line.copied = at + found->length;
}
