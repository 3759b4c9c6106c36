// The keywords and their target forms, and the lookup of a word among them.
#pragma once

#include "lexical.h"
#include "substitution.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// First match first. Folded, pairs 1 to 11 catch every case and give lower
// case; exact, a word in upper case takes pairs 12 to 22.
// clang-format off
inline constexpr substitution keyword_table[] = {
    {"list", ".list"},
    {"nolist", ".nlist"},
    {"equ", "=:"},
    {"if", ".if"},
    {"else", ".else"},
    {"ifdef", ".ifdef"},
    {"ifndef", ".ifndef"},
    {"endif", ".endif"},
    {"messg", ".msg"},
    {"__maxram", ".maxram"},
    {"__badram", ".badram"},
    {"LIST", ".LIST"},
    {"NOLIST", ".NLIST"},
    {"EQU", "=:"},
    {"IF", ".IF"},
    {"ELSE", ".ELSE"},
    {"IFDEF", ".IFDEF"},
    {"IFNDEF", ".IFNDEF"},
    {"ENDIF", ".ENDIF"},
    {"MESSG", ".MSG"},
    {"__MAXRAM", ".MAXRAM"},
    {"__BADRAM", ".BADRAM"},
    {nullptr, nullptr},
};
// clang-format on

inline constexpr std::size_t shortest_keyword = 2;
inline constexpr std::size_t longest_keyword = 8;

// A keyword's target form, padded to eight bytes so that it is stored at once.
struct keyword {
    char replacement[8];
    std::size_t length;
    std::ptrdiff_t growth;  // replacement length less key length
    bool rewrites_ranges;   // __badram: every "-" after it in the code part becomes ":"
};

// After __badram, every "-" of the code part, by its seven bits, becomes a ":".
constexpr bool is_range_dash(unsigned char byte)
{
    return seven_bits(byte) == '-';
}
inline constexpr char range_separator = ':';

namespace keyword_lookup {

// A word is packed into a number, a byte a character in the order of the
// text, and the number hashed to a slot that holds the one key it can be:
// a multiplier is searched for with which no two keys share a slot.
inline constexpr std::size_t pair_count = std::size(keyword_table) - 1;
inline constexpr int slot_bits = 6;
inline constexpr packed_chars no_key = ~packed_chars{0};  // no word has a byte past 0x7F

constexpr packed_chars pack(std::string_view text)
{
    packed_chars word = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        word |= packed_chars{static_cast<unsigned char>(text[i])} << (8 * i);
    return word;
}

constexpr packed_chars compared_form(std::string_view key, case_mode mode)
{
    const packed_chars seven = seven_bits_packed(pack(key));
    return mode == case_mode::exact ? seven : fold_word_packed(seven);
}

constexpr std::size_t slot_of(packed_chars word, std::uint64_t multiplier)
{
    return static_cast<std::size_t>((word * multiplier) >> (64 - slot_bits));
}

struct slots {
    std::uint64_t multiplier = 0;
    std::array<packed_chars, std::size_t{1} << slot_bits> key{};
    std::array<std::uint8_t, std::size_t{1} << slot_bits> pair{};
};

// A key that compares as an earlier one does can never be the first match
// and takes no slot.
constexpr slots make_slots(case_mode mode)
{
    for (std::uint64_t multiplier = 0x9E3779B97F4A7C15;; multiplier += 0x6A09E667F3BCC90A) {
        slots table;
        table.multiplier = multiplier | 1;
        table.key.fill(no_key);
        bool clash = false;
        for (std::size_t pair = 0; pair < pair_count && !clash; ++pair) {
            const packed_chars form = compared_form(keyword_table[pair].key, mode);
            const std::size_t slot = slot_of(form, table.multiplier);
            if (table.key[slot] == form)
                continue;
            clash = table.key[slot] != no_key;
            table.key[slot] = form;
            table.pair[slot] = static_cast<std::uint8_t>(pair);
        }
        if (!clash)
            return table;
    }
}

inline constexpr slots folded_slots = make_slots(case_mode::folded);
inline constexpr slots exact_slots = make_slots(case_mode::exact);

// Words are measured in a word of marks: 64 characters at most.
inline constexpr std::size_t longest_word = 64;

// For each word length, the mask of its bytes, each cut to seven bits; no
// bytes for a length that no key has, so that such a word matches none.
inline constexpr auto word_masks = [] {
    std::array<packed_chars, longest_word + 1> masks{};
    for (std::size_t length = shortest_keyword; length <= longest_keyword; ++length)
        masks[length] = seven_bits_packed(~packed_chars{0} >> (64 - 8 * length));
    return masks;
}();
// No key compares as a word without bytes.
static_assert(std::ranges::none_of(folded_slots.key, [](packed_chars key) { return key == fold_word_packed(0); }) &&
              std::ranges::none_of(exact_slots.key, [](packed_chars key) { return key == 0; }));

inline constexpr auto keywords = [] {
    std::array<keyword, pair_count> result{};
    for (std::size_t pair = 0; pair < pair_count; ++pair) {
        const std::string_view key = keyword_table[pair].key;
        const std::string_view replacement = keyword_table[pair].replacement;
        for (std::size_t i = 0; i < replacement.size(); ++i)
            result[pair].replacement[i] = replacement[i];
        result[pair].length = replacement.size();
        result[pair].growth = static_cast<std::ptrdiff_t>(replacement.size()) - static_cast<std::ptrdiff_t>(key.size());
        result[pair].rewrites_ranges =
            compared_form(key, case_mode::folded) == compared_form("__badram", case_mode::folded);
    }
    return result;
}();

// Only words that begin with a key letter are looked up.
static_assert([] {
    for (std::size_t pair = 0; pair < pair_count; ++pair)
        if (!is_key_letter(static_cast<unsigned char>(keyword_table[pair].key[0])) ||
            std::string_view(keyword_table[pair].key).size() > longest_keyword ||
            std::string_view(keyword_table[pair].key).size() < shortest_keyword)
            return false;
    return true;
}());

}  // namespace keyword_lookup

// The first pair of keyword_table that the word of length characters at
// text matches, or null. text has eight readable bytes; length is at most
// longest_word. No branch tests the length, which varies from word to word.
inline const keyword* find_keyword(const char* text, std::size_t length, case_mode mode)
{
    using namespace keyword_lookup;
    packed_chars word;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, text, sizeof word);
        word &= word_masks[length];
    } else {
        word = seven_bits_packed(pack(std::string_view(text, std::min(length, longest_keyword)))) & word_masks[length];
    }
    const slots& table = mode == case_mode::exact ? exact_slots : folded_slots;
    if (mode == case_mode::folded)
        word = fold_word_packed(word);
    const std::size_t slot = slot_of(word, table.multiplier);
    return table.key[slot] == word ? &keywords[table.pair[slot]] : nullptr;
}
