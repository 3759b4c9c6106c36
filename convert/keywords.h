// The keyword pass: the words of the source dialect that the target spells
// otherwise, and how the pass replaces them in one line; and the range rule
// of a __badram line.
#pragma once

#include "byte_classes.h"
#include "lexical.h"
#include "table_checks.h"
#include "vector.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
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

// Words: letters (A to Z, a to z, "_", "$" and ".") begin one, digits may go
// on with it. The code part, where words are replaced, ends at the line's
// first ";" or 0x80, by the seven bits.
constexpr bool is_letter(unsigned char byte)
{
    const unsigned char c = fold(seven_bits(byte));
    return (c >= 'a' && c <= 'z') || c == '_' || c == '$' || c == '.';
}
constexpr bool is_identifier_char(unsigned char byte)
{
    return is_letter(byte) || (seven_bits(byte) >= '0' && seven_bits(byte) <= '9');
}
inline constexpr char comment_start = ';';
constexpr bool ends_code(unsigned char byte)
{
    return seven_bits(byte) == comment_start || seven_bits(byte) == '\0';
}

// ---- What the table may hold, row by row ----------------------------------

// A word is compared with a key eight characters at a time, and a
// replacement is stored in one go of longest_text bytes.
inline constexpr std::size_t longest_text = 32;

constexpr bool is_identifier(std::string_view text)
{
    return !text.empty() && is_letter(static_cast<unsigned char>(text[0])) && std::ranges::all_of(text, [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && is_identifier_char(static_cast<unsigned char>(c));
    });
}

template <auto Key, std::size_t Row>
struct keyword_row_check {
    static constexpr std::string_view key = keyword_table[Row].key;
    static constexpr std::string_view replacement = keyword_table[Row].replacement;
    static_assert(is_lower_case(key), "keyword_table: a key is written in lower case; its upper-case row is derived");
    static_assert(is_identifier(key), "keyword_table: a key is one identifier, so that a word can be it: it begins "
                                      "with a letter, '_', '$' or '.' and goes on with those and digits");
    static_assert(key.size() <= longest_text && replacement.size() <= longest_text,
                  "keyword_table: a key and a replacement have at most 32 characters each");
    static_assert(is_printable(replacement), "keyword_table: a replacement holds printable characters only");
    static_assert(!holds(replacement, range_dash),
                  "keyword_table: a replacement holds no range dash '-': the range rule rewrites the code part as "
                  "it is written out, replacements and all");
    static constexpr bool passed = true;
};
static_assert(all_rows_hold<keyword_row_check, keyword_table>(), "keyword_table: a row breaks a check above");

// ---- What follows from the table --------------------------------------------

inline constexpr std::size_t keyword_rows = std::size(keyword_table);
inline constexpr std::size_t keyword_count = 2 * keyword_rows;  // the rows, then each in upper case
inline constexpr std::size_t longest_key = longest_key_of<keyword_table>;

// Eight characters of a word as one number, a byte each in the order of the
// text. On identifier characters, setting every byte's case bit folds:
// letters take lower case, digits, "$" and "." have the bit already, and "_"
// becomes DEL, which no other identifier character becomes.
using packed_chars = std::uint64_t;
inline constexpr std::size_t packed_size = sizeof(packed_chars);
inline constexpr auto packed_masks = [] {
    std::array<packed_chars, packed_size + 1> masks{};
    for (std::size_t count = 0; count < packed_size; ++count)
        masks[count] = (packed_chars{1} << (8 * count)) - 1;
    masks[packed_size] = ~packed_chars{0};
    return masks;
}();
// The first count characters of bytes as they are compared.
constexpr packed_chars packed_form(packed_chars bytes, std::size_t count, packed_chars case_bits)
{
    return ((bytes & 0x7F7F7F7F7F7F7F7F) | case_bits) & packed_masks[std::min(count, packed_size)];
}

// A keyword as the pass compares and writes it, in one case mode.
struct keyword {
    std::array<packed_chars, longest_text / packed_size> key{};  // packed_form of each eight characters
    char replacement[longest_text]{};
    std::size_t written = 0;
    bool rewrites_ranges = false;
};

// The keywords of each length in table order, the pairs that an earlier
// one always matches before left out: keywords[first[n], first[n + 1]) are
// those of length n.
struct keyword_index {
    std::array<keyword, keyword_count> keywords{};
    std::array<std::size_t, longest_text + 2> first{};
    packed_chars case_bits = 0;  // those that folding sets: in every byte, or none
};

constexpr keyword_index index_keywords(case_mode mode)
{
    keyword_index index;
    index.case_bits = mode == case_mode::folded ? 0x2020202020202020 : 0;
    std::size_t count = 0;
    for (std::size_t length = 0; length <= longest_text; ++length) {
        index.first[length] = count;
        for (std::size_t pair = 0; pair < keyword_count; ++pair) {
            const keyword_row& row = keyword_table[pair % keyword_rows];
            const std::string_view key = row.key;
            if (key.size() != length)
                continue;
            keyword entry;
            // Each character in the packed_form that a word's character takes.
            for (std::size_t i = 0; i < length; ++i) {
                const auto c = static_cast<unsigned char>(in_case_of_pair(pair, keyword_rows, key[i]));
                entry.key[i / packed_size] |= packed_form(c, 1, index.case_bits) << (8 * (i % packed_size));
            }
            const std::string_view replacement = row.replacement;
            for (std::size_t i = 0; i < replacement.size(); ++i)
                entry.replacement[i] = in_case_of_pair(pair, keyword_rows, replacement[i]);
            entry.written = replacement.size();
            entry.rewrites_ranges = row.rewrites_ranges;
            if (std::none_of(&index.keywords[index.first[length]], &index.keywords[count],
                             [&entry](const keyword& earlier) { return earlier.key == entry.key; }))
                index.keywords[count++] = entry;
        }
    }
    index.first[longest_text + 1] = count;
    return index;
}
inline constexpr keyword_index folded_keywords = index_keywords(case_mode::folded);
inline constexpr keyword_index exact_keywords = index_keywords(case_mode::exact);

// The most a line grows per byte: words of a key's length, one character
// apart, each replaced by the longest replacement its length has.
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

// Whether a key begins with the byte, by its seven bits with the case bit
// set as words are folded: only a word that begins with one is looked up.
constexpr bool is_key_start(unsigned char byte)
{
    return std::ranges::any_of(
        keyword_table, [byte](const keyword_row& row) { return (row.key[0] | 0x20) == (seven_bits(byte) | 0x20); });
}

// ---- The pass -------------------------------------------------------------

namespace vec {
inline namespace QCONV_VECTOR_UNIT {

// Eight bytes of text as one number, byte i at bits 8i to 8i + 7 on every
// machine.
inline packed_chars load_packed(const char* text)
{
    packed_chars bytes = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bytes, text, sizeof bytes);
    } else {
        for (std::size_t i = 0; i < packed_size; ++i)
            bytes |= packed_chars{static_cast<unsigned char>(text[i])} << (8 * i);
    }
    return bytes;
}

// The first keyword that the word of length characters at text is, or
// null; text has longest_text readable bytes past the word's start.
inline const keyword* find_keyword(const char* text, std::size_t length, const keyword_index& index)
{
    const packed_chars case_bits = index.case_bits;
    if (length > longest_key)
        return nullptr;
    const packed_chars first = packed_form(load_packed(text), length, case_bits);
    for (std::size_t k = index.first[length]; k < index.first[length + 1]; ++k) {
        const keyword& candidate = index.keywords[k];
        bool same = candidate.key[0] == first;
        for (std::size_t at = packed_size; at < length && same; at += packed_size)
            same = packed_form(load_packed(text + at), length - at, case_bits) == candidate.key[at / packed_size];
        if (same)
            return &candidate;
    }
    return nullptr;
}

// The range rule on the output [from, to): the code part after the keyword.
inline void rewrite_ranges(char* from, const char* to)
{
    for (; from < to; ++from)
        if (seven_bits(static_cast<unsigned char>(*from)) == range_dash)
            *from = range_separator;
}

static_assert(sizeof(keyword::replacement) == width, "keyword: a replacement is copied as one block");

// The keyword pass, set up once for many lines.
struct keyword_pass {
    explicit keyword_pass(case_mode mode) : index(mode == case_mode::exact ? exact_keywords : folded_keywords) {}

    // Where the pass is in the line under way.
    struct line_under_way {
        const char* text;
        std::size_t length;
        char* out;
        std::size_t code_end;           // where the code part ends
        std::size_t copied = 0;         // text[0, copied) is written
        char* ranges = nullptr;         // where the range rule began in out
        std::uint32_t word_before = 0;  // the word before the block goes on in it
    };

    // Writes text[0, length), one line, to out with each word of its code
    // part that is a key replaced, and returns the end of what it wrote.
    // text is followed by a byte that is no identifier character and by
    // longest_text readable bytes; out has room for what the keywords may
    // add and longest_text bytes more.
    // NOLINTNEXTLINE(readability-non-const-parameter): written through line.out
    [[gnu::always_inline]] char* replace(const char* text, std::size_t length, char* out) const
    {
        line_under_way line{text, length, out, length};
#ifdef QCONV_NO_VECTOR_UNIT
        replace_in_line(line);
#else
        // Most lines fit two blocks: the rest of a longer one is out of the way.
        if (replace_in_block(line, 0) && length > width && replace_in_block(line, width) && length > 2 * width) {
            line_under_way rest = line;  // in memory, where the call takes it: the line stays in registers
            replace_after_first_blocks(rest);
            line = rest;
        }
#endif
        copy(line.out, text + line.copied, length - line.copied);
        if (line.ranges != nullptr)
            rewrite_ranges(line.ranges, line.out + (line.code_end - line.copied));
        return line.out + (length - line.copied);
    }

    // The word of length characters at `at`, replaced when it is a key.
    [[gnu::always_inline]] void replace_word(line_under_way& line, std::size_t at, std::size_t length) const
    {
        const keyword* found = find_keyword(line.text + at, length, index);
        if (found == nullptr)
            return;
        copy(line.out, line.text + line.copied, at - line.copied);
        line.out += at - line.copied;
        copy(line.out, found->replacement, found->written);
        line.out += found->written;
        line.copied = at + length;
        if (found->rewrites_ranges && line.ranges == nullptr)
            line.ranges = line.out;
    }

#ifdef QCONV_NO_VECTOR_UNIT
    // The words of the code part, a byte at a time.
    [[gnu::always_inline]] void replace_in_line(line_under_way& line) const
    {
        for (std::size_t at = 0; at < line.length;) {
            const char c = line.text[at];
            if (!in_table<is_identifier_char>(c)) {
                if (in_table<ends_code>(c)) {
                    line.code_end = at;
                    return;
                }
                ++at;
                continue;
            }
            const std::size_t word = at;
            while (in_table<is_identifier_char>(line.text[++at])) {}
            if (in_table<is_key_start>(c))
                replace_word(line, word, at - word);
        }
    }
#else
    // The blocks of a line past its first two.
    [[gnu::noinline]] void replace_after_first_blocks(line_under_way& line) const
    {
        for (std::size_t base = 2 * width; base < line.length && replace_in_block(line, base); base += width) {}
    }

    // The keywords of the block at base; false once the code part has ended in it.
    [[gnu::always_inline]] bool replace_in_block(line_under_way& line, std::size_t base) const
    {
        const block bytes = load(line.text + base);
        const std::uint32_t identifiers = bits(identifier_bytes.in(bytes));
        const std::uint32_t code_ends = bits(code_end_bytes.in(bytes));
        const std::uint32_t starts = bits(key_start_bytes.in(bytes));
        const auto inside = static_cast<std::uint32_t>((std::uint64_t{1} << std::min(line.length - base, width)) - 1);
        const std::uint32_t ends = code_ends & inside;
        // A word begins where no identifier character stands before it.
        std::uint32_t words =
            starts & identifiers & ~(identifiers << 1 | line.word_before) & inside & ((ends & (~ends + 1)) - 1);
        for (; words != 0; words &= words - 1) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(words));
            std::size_t word = static_cast<std::size_t>(std::countr_one(identifiers >> bit));
            if (bit + word == width)  // it goes on past the block
                while (word <= longest_key &&
                       is_identifier_char(static_cast<unsigned char>(line.text[base + bit + word])))
                    ++word;
            replace_word(line, base + bit, word);
        }
        if (ends != 0) {
            line.code_end = base + static_cast<std::size_t>(std::countr_zero(ends));
            return false;
        }
        line.word_before = identifiers >> (width - 1);
        return true;
    }

    class_test<is_identifier_char> identifier_bytes{};
    class_test<ends_code> code_end_bytes{};
    class_test<is_key_start> key_start_bytes{};
#endif

    const keyword_index& index;
};

}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec
