// Keywords before the comment, and the address ranges of a __badram line.
#include "identifier_pass.h"

#include "char_tables.h"
#include "directive_pass.h"
#include "hex_constant_pass.h"
#include "line_buffer.h"
#include "line_map.h"
#include "shared_state.h"

#include <array>
#include <bit>
#include <cstdint>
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

// Bytes whose low seven bits are a letter that begins some key.
constexpr auto begins_a_key = [] {
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        for (const substitution* pair = keyword_table; pair->key != nullptr; ++pair)
            table[byte] =
                table[byte] || (is_letter(byte & 0x7F) && same_char(static_cast<char>(byte), pair->key[0], false));
    return table;
}();

// Per pair: the replacement's length, and whether the key is __badram in
// some case, after which the address ranges are rewritten.
constexpr auto replacement_lengths = [] {
    std::array<std::size_t, std::size(keyword_table)> lengths{};
    for (std::size_t pair = 0; keyword_table[pair].key != nullptr; ++pair)
        lengths[pair] = std::char_traits<char>::length(keyword_table[pair].replacement);
    return lengths;
}();

constexpr auto rewrites_ranges = [] {
    std::array<bool, std::size(keyword_table)> flags{};
    for (std::size_t pair = 0; keyword_table[pair].key != nullptr; ++pair)
        flags[pair] = match_word(keyword_table[pair].key, "__badram", false);
    return flags;
}();

void rewrite_range_dashes();

}  // namespace

void convert_line()
{
    // Only a word whose first letter begins some key can be one; every other
    // token, and any that begins with a digit (10h, 0x1F), stays as it is.
    line_map map{};
    map_line(map);
    const line_bitmap& identifier = map.identifier;
    const std::size_t code_end = map.code_end;
    long moved = 0;  // how far replacements have moved the text behind them
    std::uint64_t carry = 0;
    for (std::size_t w = 0; w * 64 < code_end; ++w) {
        std::uint64_t starts = identifier[w] & ~((identifier[w] << 1) | carry);
        carry = identifier[w] >> 63;
        if (code_end - w * 64 < 64)
            starts &= (std::uint64_t{1} << (code_end - w * 64)) - 1;
        for (; starts != 0; starts &= starts - 1) {
            const auto start = w * 64 + static_cast<std::size_t>(std::countr_zero(starts));
            char* const word_start = line_buffer + static_cast<long>(start) + moved;
            if (!begins_a_key[static_cast<unsigned char>(*word_start)])
                continue;
            const std::size_t end = next_clear(identifier, start);
            if (end - start > longest_key)
                continue;
            line_cursor = word_start;
            char word[word_buffer_size];
            scan_identifier(get_char(), word);
            substitute_keyword(word);
            moved = (line_cursor - line_buffer) - static_cast<long>(end);
        }
    }
    // The directive pass reads up to the first ";": past the code only when
    // a 0x80 or 0xBB ended that. Keywords and replacements hold no "#".
    const char code_stop = *(line_buffer + static_cast<long>(code_end) + moved);
    if (map.hash || (code_stop != '\0' && code_stop != ';'))
        substitute_directives();
    convert_hex_constants();
}

bool substitute_keyword(const char* word)
{
    std::size_t word_length = 0;
    while (word[word_length] != '\0')
        if (++word_length > longest_key)
            return false;
    const bool exact = case_sensitive != 0;
    for (const int index : pairs_by_length[word_length]) {
        if (index < 0)
            return false;
        const substitution* const pair = &keyword_table[index];
        if (!match_word(word, pair->key, exact))
            continue;
        char* const start = line_cursor - word_length;
        splice_text(start, word_length, pair->replacement);
        line_cursor = start + replacement_lengths[static_cast<std::size_t>(index)];
        if (rewrites_ranges[static_cast<std::size_t>(index)])
            rewrite_range_dashes();
        return true;
    }
    return false;
}

namespace {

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
