// The directive pass: the text-macro directives, which begin with "#" and
// are found as plain substrings of the line, and how the pass replaces them
// in place.
#pragma once

#include "finders.h"
#include "lexical.h"
#include "table_checks.h"

#include <array>
#include <cstddef>
#include <cstring>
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
inline constexpr directive_row directive_table[] = {
    {"#define",   ".define"},
    {"#undefine", ".undefine"},
};
// clang-format on

// Directives are looked for before the line's first directive_stop.
inline constexpr char directive_stop = ';';

// ---- What the table may hold, row by row ----------------------------------

// The pass looks for the character with which every key begins, and at
// each, for the first pair that matches there. That gives what looking for
// each pair in turn over the whole line gives because no match overlaps
// another or comes about anew, and no replacement moves the line's end or
// its first directive_stop.
inline constexpr char directive_start = directive_table[0].key[0];
// Where a key may begin: its first character, by the seven bits.
constexpr bool is_directive_start(unsigned char byte)
{
    return seven_bits(byte) == directive_start;
}

template <auto Key, std::size_t Row>
struct directive_row_check {
    static constexpr std::string_view key = directive_table[Row].key;
    static constexpr std::string_view replacement = directive_table[Row].replacement;
    static_assert(is_lower_case(key), "directive_table: a key is written in lower case; its upper-case row is derived");
    static_assert(key.size() == replacement.size(),
                  "directive_table: a replacement has the length of its key: the pass rewrites the line in place");
    static_assert(is_printable(key) && is_printable(replacement),
                  "directive_table: keys and replacements hold printable characters only, none of a line's end");
    static_assert(key[0] == directive_start && !holds(key.substr(1), directive_start) &&
                      !holds(replacement, directive_start),
                  "directive_table: every key begins with the same character, which no key holds past its first "
                  "and no replacement holds, so that no match overlaps another or comes about anew");
    static_assert(!holds(key, directive_stop) && !holds(replacement, directive_stop),
                  "directive_table: keys and replacements hold no \";\", where directives stop");
    static constexpr bool passed = true;
};
static_assert(all_rows_hold<directive_row_check, directive_table>(), "directive_table: a row breaks a check above");

// ---- What follows from the table --------------------------------------------

inline constexpr std::size_t directive_rows = std::size(directive_table);
inline constexpr std::size_t directive_count = 2 * directive_rows;  // the rows, then each in upper case
inline constexpr std::size_t longest_directive = longest_key_of<directive_table>;

// A pair as the pass compares and writes it, in one of its cases.
struct directive {
    char key[longest_directive];
    char replacement[longest_directive];
    std::size_t length;
};
inline constexpr auto directives = [] {
    std::array<directive, directive_count> pairs{};
    for (std::size_t pair = 0; pair < directive_count; ++pair) {
        const directive_row& row = directive_table[pair % directive_rows];
        pairs[pair].length = std::string_view(row.key).size();
        for (std::size_t i = 0; i < pairs[pair].length; ++i) {
            pairs[pair].key[i] = in_case_of_pair(pair, directive_rows, row.key[i]);
            pairs[pair].replacement[i] = in_case_of_pair(pair, directive_rows, row.replacement[i]);
        }
    }
    return pairs;
}();

// ---- The pass -------------------------------------------------------------

namespace vec {
inline namespace QCONV_VECTOR_UNIT {

// The first pair whose key stands at text, with a character of its line
// after it, or null.
inline const directive* directive_at(const char* text, case_mode mode)
{
    for (const directive& pair : directives) {
        // A key never matches the CR that ends the line: the byte after a
        // match is in the line.
        bool same = true;
        for (std::size_t i = 0; i < pair.length && same; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            const auto key = static_cast<unsigned char>(pair.key[i]);
            same = mode == case_mode::exact ? byte == key : fold(seven_bits(byte)) == fold(key);
        }
        if (same && text[pair.length] != '\r')
            return &pair;
    }
    return nullptr;
}

// The directive pass over text[0, size), whole lines each ended by CR LF,
// in place.
[[gnu::always_inline]] inline void replace_directives(char* text, std::size_t size, case_mode mode)
{
    finder<is_directive_start> starts(text, 0, size);
    std::size_t judged = 0;  // the last key start looked at; the line begins at 0
    bool open = true;        // whether no ";" stands before it in its line
    for (std::size_t at = starts.next(); at < size; at = starts.next()) {
        // Back to the line's start or a ";", or to the last key start, whose
        // line this is then.
        std::size_t back = at;
        while (back > judged && text[back - 1] != '\n' && text[back - 1] != directive_stop)
            --back;
        if (back > judged)
            open = text[back - 1] == '\n';
        judged = at;
        if (const directive* found = open ? directive_at(text + at, mode) : nullptr)
            std::memcpy(text + at, found->replacement, found->length);
    }
}

}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec
