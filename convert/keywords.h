// The keyword rule: the words of the source dialect that the target spells
// otherwise, the bytes that make a word and end the code part where words
// are replaced, and how a word is looked up; and the range rule of a
// __badram line.
#pragma once

#include "lexical.h"
#include "table_checks.h"
#include "vector.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>

struct keyword_row {
    const char* key;  // in lower case
    const char* replacement;
    bool rewrites_ranges = false;  // after it, the range rule holds for the rest of the code part
};
inline constexpr bool rewrites_ranges = true;

// Each key and its target form. A whole word of the code part that is a key
// is replaced, first match first. By default case is folded and a word in
// any case takes the form written here; exact (-z), a word in lower case
// takes it, a word in upper case takes the same row in upper case (LIST
// gives .LIST), and a word in mixed case none.
// clang-format off
inline constexpr keyword_row keyword_table[] = {
    {"list",     ".list"},
    {"nolist",   ".nlist"},
    {"equ",      "=:"},
    {"if",       ".if"},
    {"else",     ".else"},
    {"ifdef",    ".ifdef"},
    {"ifndef",   ".ifndef"},
    {"endif",    ".endif"},
    {"messg",    ".msg"},
    {"__maxram", ".maxram"},
    {"__badram", ".badram", rewrites_ranges},
};
// clang-format on

// The range rule: after a keyword that rewrites ranges, every byte of the
// code part whose seven bits are range_dash becomes range_separator.
inline constexpr char range_dash = '-';
inline constexpr char range_separator = ':';

// Words: letters (A to Z, a to z, "_", "$" and ".") begin one, digits may go
// on with it. The code part, where words are replaced, ends at the line's
// first ";" or 0x80, by the seven bits.
template <class Bytes>
[[gnu::always_inline]] constexpr auto is_identifier_char(Bytes byte)
{
    const Bytes c = seven_bits(byte);
    return in_range(with_case_bit(c), 'a', 'z') | in_range(c, '0', '9') | is(c, '_') | is(c, '$') | is(c, '.');
}
inline constexpr char comment_start = ';';
template <class Bytes>
[[gnu::always_inline]] constexpr auto ends_code(Bytes byte)
{
    return is(seven_bits(byte), comment_start) | is(seven_bits(byte), 0);
}

// One word: a letter, then letters and digits, all seven-bit.
constexpr bool is_identifier(std::string_view text)
{
    return !text.empty() && (text[0] < '0' || text[0] > '9') && std::ranges::all_of(text, [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && is_identifier_char(static_cast<unsigned char>(c));
    });
}

// ---- What the table may hold, row by row ----------------------------------

static_assert(row_breaking<keyword_table,
                           [](const keyword_row& row) { return is_lower_case(row.key) && is_identifier(row.key); }> ==
                  std::size(keyword_table),
              "keyword_table: a key is one word in lower case, so that a word can be it: a letter, '_', '$' or "
              "'.', then those and digits; its upper-case row is derived");
static_assert(row_breaking<keyword_table,
                           [](const keyword_row& row) {
                               return std::string_view(row.key).size() <= longest_text &&
                                      std::string_view(row.replacement).size() <= longest_text;
                           }> == std::size(keyword_table),
              "keyword_table: a key and a replacement have at most 32 characters each");

// ---- What follows from the table --------------------------------------------

inline constexpr std::size_t keyword_rows = std::size(keyword_table);
inline constexpr std::size_t longest_key = [] {
    std::size_t longest = 0;
    for (const keyword_row& row : keyword_table)
        longest = std::max(longest, std::string_view(row.key).size());
    return longest;
}();
// The most that a replacement adds to a line; a word and the byte after it
// take two bytes at least.
inline constexpr std::size_t most_added = [] {
    std::size_t most = 0;
    for (const keyword_row& row : keyword_table) {
        const std::size_t key = std::string_view(row.key).size();
        const std::size_t replacement = std::string_view(row.replacement).size();
        most = std::max(most, replacement > key ? replacement - key : 0);
    }
    return most;
}();

// The first letters of the keys in runs of consecutive ones, in order, as
// the letters of a word are compared when case is folded.
struct letter_runs {
    unsigned char first[keyword_rows];
    unsigned char last[keyword_rows];
    std::size_t count;
};
inline constexpr letter_runs key_letters = [] {
    bool begins_key[128]{};
    for (const keyword_row& row : keyword_table)
        begins_key[fold(static_cast<unsigned char>(row.key[0]))] = true;
    letter_runs runs{};
    for (unsigned letter = 0; letter < 128; ++letter) {
        if (begins_key[letter] && (runs.count == 0 || runs.last[runs.count - 1] + 1U != letter))
            runs.first[runs.count++] = static_cast<unsigned char>(letter);
        if (begins_key[letter])
            runs.last[runs.count - 1] = static_cast<unsigned char>(letter);
    }
    return runs;
}();
// Whether a byte, as its seven bits c, is of a run of first letters: a
// letter is compared with its case bit set, which folds it, and "_", "$"
// and "." as they are.
template <std::size_t Run, class Bytes>
[[gnu::always_inline]] constexpr auto in_key_run(Bytes c, Bytes with_case)
{
    constexpr unsigned char first = key_letters.first[Run];
    constexpr unsigned char last = key_letters.last[Run];
    const Bytes compared = first >= 'a' ? with_case : c;
    if constexpr (first == last)
        return is(compared, first);
    else
        return in_range(compared, first, last);
}
// Whether a word that begins with the byte may be a key: only those are
// looked up.
template <class Bytes, std::size_t... Runs>
[[gnu::always_inline]] constexpr auto in_key_runs(Bytes c, std::index_sequence<Runs...> /*runs*/)
{
    return (in_key_run<Runs>(c, with_case_bit(c)) | ...);
}
template <class Bytes>
[[gnu::always_inline]] constexpr auto is_key_start(Bytes byte)
{
    return in_key_runs(seven_bits(byte), std::make_index_sequence<key_letters.count>());
}

// A keyword as the rule compares and writes it, in one case mode: its key
// with case_bits set in every character. On identifier characters, setting
// the case bit folds: letters take lower case, digits, "$" and "." have the
// bit already, and "_" becomes DEL, which no other identifier character
// becomes.
struct keyword {
    char key[longest_text]{};
    char replacement[longest_text]{};
    std::size_t written = 0;
    bool rewrites_ranges = false;
};

// The keywords of each length in table order: keywords[first[n], first[n +
// 1]) are those of length n. Exact, they are the pairs; folded, the rows
// alone, as a row in upper case compares as the row, which matches first.
struct keyword_index {
    keyword keywords[2 * keyword_rows]{};
    std::size_t first[longest_key + 2]{};
    unsigned char case_bits = 0;  // 0x20 when case is folded
};

constexpr keyword_index index_keywords(case_mode mode)
{
    keyword_index index;
    index.case_bits = mode == case_mode::folded ? 0x20 : 0;
    const std::size_t pairs = mode == case_mode::folded ? keyword_rows : 2 * keyword_rows;
    for (std::size_t length = 0; length <= longest_key; ++length) {
        std::size_t& count = index.first[length + 1] = index.first[length];
        for (std::size_t pair = 0; pair < pairs; ++pair) {
            const keyword_row& row = keyword_table[pair % keyword_rows];
            keyword made{{}, {}, std::string_view(row.replacement).size(), row.rewrites_ranges};
            for (std::size_t i = 0; i < made.written; ++i)
                made.replacement[i] = in_case_of_pair(pair, keyword_rows, row.replacement[i]);
            for (std::size_t i = 0; i < length && row.key[i] != '\0'; ++i)
                made.key[i] = static_cast<char>(in_case_of_pair(pair, keyword_rows, row.key[i]) | index.case_bits);
            if (std::string_view(row.key).size() == length)
                index.keywords[count++] = made;
        }
    }
    return index;
}

// ---- The rule -------------------------------------------------------------

namespace vec {
inline namespace QCONV_VECTOR_UNIT {

// The first keyword that the word of length characters at text is, or null.
[[gnu::always_inline]] inline const keyword* find_keyword(const char* text, std::size_t length,
                                                          const keyword_index& index)
{
    if (length > longest_key)
        return nullptr;
    for (std::size_t k = index.first[length]; k < index.first[length + 1]; ++k) {
        const keyword& candidate = index.keywords[k];
        std::size_t same = 0;
        while (same < length && ::seven_bits(static_cast<unsigned char>(text[same]) | index.case_bits) ==
                                    static_cast<unsigned char>(candidate.key[same]))
            ++same;
        if (same == length)
            return &candidate;
    }
    return nullptr;
}

// The range rule on the output [from, to): the code part after the keyword.
[[QCONV_RARE_PATH]] inline void rewrite_ranges(char* from, const char* to)
{
    for (; from < to; ++from)
        if (::seven_bits(static_cast<unsigned char>(*from)) == range_dash)
            *from = range_separator;
}

}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec
