// Keywords before the comment, and the address ranges of a __badram line.
#include "identifier_pass.h"

#include "char_tables.h"
#include "directive_pass.h"
#include "hex_constant_pass.h"
#include "line_buffer.h"
#include "line_map.h"
#include "shared_state.h"

#if defined(__SSE2__) && !defined(QCONV_PORTABLE)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t longest_key = 8;
constexpr std::size_t keys_per_length = 6;

// For each key length, the keyword_table pairs of that length in table
// order, ended by -1: most words are ruled out by their length alone, and
// the order of the pairs that remain keeps the first match first.
constexpr auto pairs_by_length = [] {
    std::array<std::array<int, keys_per_length + 1>, longest_key + 1> index{};
    for (auto& pairs : index)
        pairs.fill(-1);
    for (int pair = 0; keyword_table[pair].key != nullptr; ++pair) {
        auto& pairs = index[std::char_traits<char>::length(keyword_table[pair].key)];
        std::size_t slot = 0;
        while (pairs[slot] >= 0)
            ++slot;
        pairs[slot] = pair;
    }
    return index;
}();

// Bytes whose low seven bits are an identifier character.
constexpr auto identifier_byte = [] {
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = is_identifier_char(byte & 0x7F);
    return table;
}();

// The map marks the key letters that it knows; they must be the first
// letters of the keys, in either case.
static_assert([] {
    for (int c = 0; c < 128; ++c) {
        bool begins_a_key = false;
        for (const substitution* pair = keyword_table; pair->key != nullptr; ++pair)
            begins_a_key = begins_a_key || (is_letter(c) && same_char(static_cast<char>(c), pair->key[0], false));
        if (begins_a_key != is_key_letter(c))
            return false;
    }
    return true;
}());

// A word of up to eight characters as one number, a byte a character in
// the order of the text, so that a key is compared in one step.
using packed_word = std::uint64_t;

constexpr packed_word low_bytes(std::size_t n)
{
    return n >= 8 ? ~packed_word{0} : (packed_word{1} << (8 * n)) - 1;
}

constexpr packed_word pack(const char* text, std::size_t n)
{
    packed_word word = 0;
    for (std::size_t i = 0; i < n; ++i)
        word |= packed_word{static_cast<unsigned char>(text[i])} << (8 * i);
    return word;
}

// The low seven bits of each byte, as get_char gives them.
constexpr packed_word seven_bits(packed_word word)
{
    return word & 0x7F7F7F7F7F7F7F7F;
}

// fold_table on each byte of seven-bit bytes: A to Z gain the case bit.
constexpr packed_word folded(packed_word word)
{
    const packed_word from_a = word + 0x3F3F3F3F3F3F3F3F;  // high bit where the byte is 'A' or more
    const packed_word past_z = word + 0x2525252525252525;  // high bit where the byte is past 'Z'
    return word | (((from_a & ~past_z) & 0x8080808080808080) >> 2);
}

// The n characters at text, packed: one load where the bytes lie in order.
packed_word load_word(const char* text, std::size_t n)
{
    if constexpr (std::endian::native == std::endian::little) {
        packed_word word;
        std::memcpy(&word, text, sizeof word);  // text is followed by room for eight bytes
        return word & low_bytes(n);
    }
    return pack(text, n);
}

struct packed_key {
    packed_word exact;
    packed_word folded;
};

constexpr auto packed_keys = [] {
    std::array<packed_key, std::size(keyword_table)> keys{};
    for (std::size_t pair = 0; keyword_table[pair].key != nullptr; ++pair) {
        const char* const key = keyword_table[pair].key;
        const packed_word word = pack(key, std::char_traits<char>::length(key));
        keys[pair] = {word, folded(seven_bits(word))};
    }
    return keys;
}();

// Per pair: the replacement's length, and whether the key is __badram in
// some case, after which the address ranges are rewritten.
constexpr auto replacement_lengths = [] {
    std::array<std::size_t, std::size(keyword_table)> lengths{};
    for (std::size_t pair = 0; keyword_table[pair].key != nullptr; ++pair)
        lengths[pair] = std::char_traits<char>::length(keyword_table[pair].replacement);
    return lengths;
}();

// Each replacement in eight bytes, padded with NULs, to be stored at once.
[[maybe_unused]] constexpr auto padded_replacements = [] {
    std::array<std::array<char, sizeof(packed_word)>, std::size(keyword_table)> padded{};
    for (std::size_t pair = 0; keyword_table[pair].key != nullptr; ++pair)
        for (std::size_t i = 0; keyword_table[pair].replacement[i] != '\0'; ++i)
            padded[pair][i] = keyword_table[pair].replacement[i];
    return padded;
}();
static_assert(std::ranges::all_of(replacement_lengths,
                                  [](std::size_t length) { return length <= sizeof(packed_word); }));

constexpr auto rewrites_ranges = [] {
    std::array<bool, std::size(keyword_table)> flags{};
    for (std::size_t pair = 0; keyword_table[pair].key != nullptr; ++pair)
        flags[pair] = match_word(keyword_table[pair].key, "__badram", false);
    return flags;
}();

int find_keyword(const char* text, std::size_t length);
std::size_t replace_keyword(char* start, std::size_t word_length, int pair, std::size_t tail_length);
void rewrite_range_dashes();

}  // namespace

std::size_t convert_line()
{
    // Only a word that begins with a key letter can be a key: the map finds
    // those letters, and a letter begins a word when no identifier character
    // stands before it. Every other token, and any that begins with a digit
    // (10h, 0x1F), stays as it is.
    line_map map;
    map_line(map);
    const std::size_t code_end = map.code_end;
    long moved = 0;                // how far replacements have moved the text behind them
    std::size_t replaced_end = 0;  // where the last word replaced ended, before anything moved
    for (std::size_t w = 0; w * 64 < code_end; ++w) {
        std::uint64_t letters = map.key_letter[w];
        if (code_end - w * 64 < 64)
            letters &= (std::uint64_t{1} << (code_end - w * 64)) - 1;
        for (; letters != 0; letters &= letters - 1) {
            const auto start = w * 64 + static_cast<std::size_t>(std::countr_zero(letters));
            // The letters of a word replaced are gone; a replacement ends
            // with the end of its word, so the byte before a later word's
            // first letter is the one that stood there before.
            char* const word_start = line_buffer + static_cast<long>(start) + moved;
            if (start < replaced_end || (start > 0 && identifier_byte[static_cast<unsigned char>(word_start[-1])]))
                continue;
            std::size_t word_length = 1;
            while (word_length <= longest_key && identifier_byte[static_cast<unsigned char>(word_start[word_length])])
                ++word_length;
            const int pair = find_keyword(word_start, word_length);
            if (pair < 0)
                continue;
            replaced_end = start + word_length;
            moved += static_cast<long>(replace_keyword(word_start, word_length, pair, map.length - replaced_end)) -
                     static_cast<long>(word_length);
        }
    }
    std::size_t length = static_cast<std::size_t>(static_cast<long>(map.length) + moved);
    // The directive pass reads up to the first ";": past the code only when
    // a 0x80 or 0xBB ended that. Keywords and replacements hold no "#".
    const char code_stop = *(line_buffer + static_cast<long>(code_end) + moved);
    if (map.hash || (code_stop != '\0' && code_stop != ';'))
        substitute_directives();
    // Nor do they hold a quote: the quotes are those of the map, moved
    // with the text, unless one of them stands before a replacement that
    // moved the text.
    if (!map.has_quote)
        return length;
    long quote_shift = moved;
    std::size_t quote_end = map.length;
    if (replaced_end > 0 && next_set(map.quote, 0, replaced_end) < replaced_end) {
        map_quotes(map.quote, length);
        quote_shift = 0;
        quote_end = length;
    }
    return convert_hex_constants(length, map.quote, quote_end, quote_shift);
}

bool substitute_keyword(const char* word)
{
    std::size_t word_length = 0;
    while (word[word_length] != '\0')
        if (++word_length > longest_key)
            return false;
    char padded[longest_key + sizeof(packed_word)] = {};  // the packed load reads eight bytes
    std::memcpy(padded, word, word_length);
    const int pair = find_keyword(padded, word_length);
    if (pair < 0)
        return false;
    char* const start = line_cursor - word_length;
    replace_keyword(start, word_length, pair, std::strlen(line_cursor));
    return true;
}

namespace {

// The first pair of keyword_table whose key matches the word of length
// characters at text, compared as match_word compares; -1 if none does.
int find_keyword(const char* text, std::size_t length)
{
    if (length == 0 || length > longest_key)
        return -1;
    const packed_word word = seven_bits(load_word(text, length));
    const bool exact = case_sensitive != 0;
    const packed_word compared = exact ? word : folded(word);
    for (const int pair : pairs_by_length[length]) {
        if (pair < 0)
            break;
        const packed_key& key = packed_keys[static_cast<std::size_t>(pair)];
        if (compared == (exact ? key.exact : key.folded))
            return pair;
    }
    return -1;
}

// Puts the pair's replacement in place of the word at start, which
// tail_length characters follow, and leaves line_cursor behind it; then
// rewrites the ranges of a __badram line. Returns the replacement's length.
std::size_t replace_keyword(char* start, std::size_t word_length, int pair, std::size_t tail_length)
{
    const auto index = static_cast<std::size_t>(pair);
    const std::size_t replacement_length = replacement_lengths[index];
#if defined(__SSE2__) && !defined(QCONV_PORTABLE)
    // The usual short tail: load it whole, write the replacement as one
    // word (its padding lands where the tail goes), then store the tail.
    char* const tail = start + word_length;
    constexpr std::size_t short_tail = 48;
    if (tail_length < short_tail && tail + short_tail <= line_buffer + line_buffer_size &&
        start + replacement_length + short_tail <= line_buffer + line_buffer_size) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail + 16));
        const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail + 32));
        std::memcpy(start, padded_replacements[index].data(), sizeof(packed_word));
        char* const moved_tail = start + replacement_length;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(moved_tail), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(moved_tail + 16), second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(moved_tail + 32), third);
        moved_tail[tail_length] = '\0';
    } else
#endif
        splice_measured(start, word_length, keyword_table[index].replacement, replacement_length, tail_length);
    line_cursor = start + replacement_length;
    if (rewrites_ranges[index])
        rewrite_range_dashes();
    return replacement_length;
}

// In a __badram line every "-" before the comment is a range: it becomes ":".
void rewrite_range_dashes()
{
    char* const resume = line_cursor;
    for (int c = get_char(); c != '\0' && c != ';'; c = get_char())
        if (c == '-')
            line_cursor[-1] = ':';
    line_cursor = resume;
}

}  // namespace
