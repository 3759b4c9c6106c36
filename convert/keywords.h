// The keyword rule: the words of the source dialect that the target spells
// otherwise, how a word is looked up among them, and how the walk replaces
// one; and the range rule of a __badram line.
#pragma once

#include "classify.h"
#include "lexical.h"
#include "table_checks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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

constexpr bool is_range_dash(unsigned char byte)
{
    return seven_bits(byte) == range_dash;
}
static_assert(is_printable(range_dash) && is_printable(range_separator) && range_dash != range_separator &&
                  !is_identifier_char(range_dash) && !is_identifier_char(range_separator) &&
                  range_dash != comment_start && range_separator != comment_start,
              "range rule: the dash and the separator are two printable characters, neither an identifier's nor "
              "\";\", so that rewriting one as the other moves no word and no end of the code part");

// ---- What the table may hold, row by row ----------------------------------

// A word is compared with a key as one number of eight bytes, and a
// replacement is stored in one go of eight bytes.
inline constexpr std::size_t keyword_bytes = sizeof(packed_chars);

constexpr bool is_identifier(std::string_view text)
{
    return !text.empty() && is_letter(static_cast<unsigned char>(text[0])) && std::ranges::all_of(text, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == seven_bits(byte) && is_identifier_char(byte);
    });
}
constexpr bool holds_no_upper_case(std::string_view text)
{
    return std::ranges::none_of(text, [](char c) { return c >= 'A' && c <= 'Z'; });
}

template <auto Key, std::size_t Row>
struct keyword_row_check {
    static constexpr std::string_view key = keyword_table[Row].key;
    static constexpr std::string_view replacement = keyword_table[Row].replacement;
    static_assert(holds_no_upper_case(key),
                  "keyword_table: a key is written in lower case; its upper-case row is derived");
    static_assert(is_identifier(key), "keyword_table: a key is one identifier, so that a word can be it: it begins "
                                      "with a letter, '_', '$' or '.' and goes on with those and digits");
    static_assert(key.size() <= keyword_bytes, "keyword_table: a key has at most 8 characters: a word is compared "
                                               "with the keys as one number of eight bytes");
    static_assert(!replacement.empty() && replacement.size() <= keyword_bytes,
                  "keyword_table: a replacement has 1 to 8 characters: it is stored in one go of eight bytes, and "
                  "a directive needs a character after it in the line as it was written");
    static_assert(is_printable(replacement), "keyword_table: a replacement holds printable characters only");
    static_assert(!holds(replacement, range_dash),
                  "keyword_table: a replacement holds no range dash '-': the range rule rewrites the code part as "
                  "it is written out, replacements and all");
    static constexpr bool passed = true;
};
static_assert(all_rows_hold<keyword_row_check, keyword_table>(), "keyword_table: a row breaks a check above");

// ---- What follows from the table --------------------------------------------

// The rows in both cases: the rows as written, then each in upper case.
inline constexpr std::size_t keyword_rows = std::size(keyword_table);
inline constexpr std::size_t keyword_count = 2 * keyword_rows;

// A keyword as the walk uses it: its target form padded to eight bytes.
struct keyword {
    char replacement[keyword_bytes];
    std::size_t length;
    std::ptrdiff_t growth;  // replacement length less key length
    bool rewrites_ranges;
};

namespace keyword_lookup {
inline constexpr auto keywords = [] {
    std::array<keyword, keyword_count> result{};
    for (std::size_t pair = 0; pair < keyword_count; ++pair) {
        const keyword_row& row = keyword_table[pair % keyword_rows];
        const std::string_view replacement = row.replacement;
        for (std::size_t i = 0; i < replacement.size(); ++i)
            result[pair].replacement[i] = in_case_of_pair(pair, keyword_rows, replacement[i]);
        result[pair].length = replacement.size();
        result[pair].growth = static_cast<std::ptrdiff_t>(replacement.size()) -
                              static_cast<std::ptrdiff_t>(std::string_view(row.key).size());
        result[pair].rewrites_ranges = row.rewrites_ranges;
    }
    return result;
}();
}  // namespace keyword_lookup

inline constexpr auto key_lengths = [] {
    std::array<std::size_t, keyword_rows> lengths{};
    for (std::size_t row = 0; row < keyword_rows; ++row)
        lengths[row] = std::string_view(keyword_table[row].key).size();
    return lengths;
}();
inline constexpr std::size_t shortest_keyword = std::ranges::min(key_lengths);
inline constexpr std::size_t longest_keyword = std::ranges::max(key_lengths);

// The most a keyword lengthens its word, and the most it lengthens a line
// for each of its bytes: words of a key's length, one character apart.
inline constexpr std::size_t longest_growth = static_cast<std::size_t>(
    std::max(std::ranges::max(keyword_lookup::keywords, {}, &keyword::growth).growth, std::ptrdiff_t{0}));
struct growth_rate {
    std::size_t added;
    std::size_t per_bytes;
};
inline constexpr growth_rate keyword_growth_rate = [] {
    growth_rate fastest{0, 1};
    for (const keyword_row& row : keyword_table) {
        const auto key = std::string_view(row.key).size();
        const auto replacement = std::string_view(row.replacement).size();
        if (replacement > key && (replacement - key) * fastest.per_bytes > fastest.added * (key + 1))
            fastest = {replacement - key, key + 1};
    }
    return fastest;
}();

// The first letters of the keys: only a word that begins with one is looked up.
inline constexpr char_set key_letters = [] {
    char_set set;
    for (const keyword_row& row : keyword_table) {
        const auto letter = static_cast<unsigned char>(row.key[0]);
        set.has[letter] = true;
        set.has[static_cast<unsigned char>(upper_case(row.key[0]))] = true;
    }
    return set;
}();
constexpr bool is_key_letter(unsigned char byte)
{
    return in_set(key_letters, byte);
}
inline vec::block key_letter_bytes(vec::block seven)
{
    return in_set<key_letters>(seven);
}

// ---- The lookup -------------------------------------------------------------

// A word is packed into a number, a byte a character in the order of the
// text, and the number hashed to a slot that holds the one key it can be:
// a multiplier is searched for with which no two keys share a slot. With
// more slots than the square of the keys over four, one in a few tries does.
namespace keyword_lookup {

inline constexpr int slot_bits = std::max(6, static_cast<int>(std::bit_width(keyword_count* keyword_count / 4)));
inline constexpr std::size_t slot_count = std::size_t{1} << slot_bits;
inline constexpr packed_chars no_key = ~packed_chars{0};  // no word has a byte past 0x7F
inline constexpr int tries = 256;

constexpr packed_chars key_of(std::size_t pair, case_mode mode)
{
    const std::string_view key = keyword_table[pair % keyword_rows].key;
    packed_chars word = 0;
    for (std::size_t i = 0; i < key.size(); ++i)
        word |= packed_chars{static_cast<unsigned char>(in_case_of_pair(pair, keyword_rows, key[i]))} << (8 * i);
    return mode == case_mode::exact ? word : fold_word_packed(word);
}

constexpr std::size_t slot_of(packed_chars word, std::uint64_t multiplier)
{
    return static_cast<std::size_t>((word * multiplier) >> (64 - slot_bits));
}

struct slots {
    bool found = false;
    std::uint64_t multiplier = 0;
    std::array<packed_chars, slot_count> key{};
    std::array<std::uint8_t, slot_count> pair{};
};
static_assert(keyword_count <= 256, "keyword_table: a slot holds the number of its row in one byte");

// A key that compares as an earlier one does can never be the first match
// and takes no slot.
constexpr slots make_slots(case_mode mode)
{
    std::uint64_t multiplier = 0x9E3779B97F4A7C15;
    for (int attempt = 0; attempt < tries; ++attempt, multiplier += 0x6A09E667F3BCC90A) {
        slots table;
        table.multiplier = multiplier | 1;
        table.key.fill(no_key);
        bool clash = false;
        for (std::size_t pair = 0; pair < keyword_count && !clash; ++pair) {
            const packed_chars form = key_of(pair, mode);
            const std::size_t slot = slot_of(form, table.multiplier);
            if (table.key[slot] == form)
                continue;
            clash = table.key[slot] != no_key;
            table.key[slot] = form;
            table.pair[slot] = static_cast<std::uint8_t>(pair);
        }
        if (!clash) {
            table.found = true;
            return table;
        }
    }
    return {};
}

inline constexpr slots folded_slots = make_slots(case_mode::folded);
inline constexpr slots exact_slots = make_slots(case_mode::exact);
static_assert(folded_slots.found && exact_slots.found,
              "keyword_table: no multiplier that the search tried gives every key a slot of its own; give the hash "
              "more slots (slot_bits)");

// Words are measured in 64 bits of marks: 64 characters at most.
inline constexpr std::size_t longest_word = 64;

// For each word length, the mask of its bytes, each cut to seven bits; no
// bytes for a length that no key has, so that such a word matches none.
inline constexpr auto word_masks = [] {
    std::array<packed_chars, longest_word + 1> masks{};
    for (std::size_t length = shortest_keyword; length <= longest_keyword; ++length)
        masks[length] = seven_bits_packed(~packed_chars{0} >> (64 - 8 * length));
    return masks;
}();
static_assert(std::ranges::none_of(folded_slots.key, [](packed_chars key) { return key == fold_word_packed(0); }) &&
                  std::ranges::none_of(exact_slots.key, [](packed_chars key) { return key == 0; }),
              "keyword_table: no key compares as a word without bytes, which a word of a length no key has becomes");

}  // namespace keyword_lookup

// The first keyword that the word of length characters at text matches, or
// null. text has eight readable bytes; length is at most longest_word. No
// branch tests the length, which varies from word to word.
[[gnu::always_inline]] inline const keyword* find_keyword(const char* text, std::size_t length, case_mode mode)
{
    using namespace keyword_lookup;
    packed_chars word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, text, sizeof word);
    } else {
        for (std::size_t i = 0; i < keyword_bytes; ++i)
            word |= packed_chars{static_cast<unsigned char>(text[i])} << (8 * i);
    }
    word &= word_masks[length];
    const slots& table = mode == case_mode::exact ? exact_slots : folded_slots;
    if (mode == case_mode::folded)
        word = fold_word_packed(word);
    const std::size_t slot = slot_of(word, table.multiplier);
    return table.key[slot] == word ? &keywords[table.pair[slot]] : nullptr;
}

// ---- The rule in the walk -----------------------------------------------------

// After a keyword that rewrites ranges, the range dashes of the output
// [from, to), the code part after it. Out of the walk's way, as few lines
// have ranges. Line is the walk's line under way (convert_lines.cpp), which
// makes this its own in each build of the walk; the rest is passed by value,
// so that the walk keeps its line in registers.
template <class Line>
[[gnu::noinline]] void rewrite_ranges(char* from, const char* to)
{
    for (; from != to; ++from)
        if (is_range_dash(static_cast<unsigned char>(*from)))
            *from = range_separator;
}

// The keyword rule at the word that begins at `at`, a key letter: in the
// code part, a word that is a key is replaced. Line is the walk's line
// under way (convert_lines.cpp).
template <class Line>
[[gnu::always_inline]] inline void replace_keyword(Line& line, std::size_t at)
{
    if ((line.flags & Line::past_code) != 0)
        return;
    const std::size_t length = word_length(line.marks, at);
    const keyword* found = find_keyword(line.text + at, length, Line::mode);
    if (found == nullptr)
        return;
    line.copy_to(at);
    std::memcpy(line.out, found->replacement, sizeof found->replacement);
    line.out += found->length;
    line.copied = at + length;
    if (found->rewrites_ranges && (line.flags & Line::in_ranges) == 0) {
        line.flags |= Line::in_ranges;
        line.ranges_out = line.out;
    }
}

// The code part ends, and with it the range rule.
template <class Line>
[[gnu::always_inline]] inline void end_ranges(Line& line)
{
    if ((line.flags & Line::in_ranges) != 0) [[unlikely]]
        rewrite_ranges<Line>(line.ranges_out, line.out);
    line.flags &= ~Line::in_ranges;
}
