// Keywords before the comment, and the address ranges of a __badram line.
#include "identifier_pass.h"

#include "char_tables.h"
#include "directive_pass.h"
#include "hex_constant_pass.h"
#include "line_buffer.h"
#include "shared_state.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>

namespace {

constexpr std::size_t longest_key = 8;
constexpr std::size_t keys_per_length = 6;

constexpr std::size_t text_length(const char* text)
{
    std::size_t n = 0;
    while (text[n] != '\0')
        ++n;
    return n;
}

// For each key length, the keyword_table pairs of that length in table
// order, ended by -1: most words are ruled out by their length alone, and
// the order of the pairs that remain keeps the first match first.
constexpr auto pairs_by_length = [] {
    std::array<std::array<int, keys_per_length + 1>, longest_key + 1> index{};
    for (auto& pairs : index)
        pairs.fill(-1);
    for (int pair = 0; keyword_table[pair].key != nullptr; ++pair) {
        auto& pairs = index[text_length(keyword_table[pair].key)];
        std::size_t slot = 0;
        while (pairs[slot] >= 0)
            ++slot;
        pairs[slot] = pair;
    }
    return index;
}();

// What the identifier pass does with a byte, by its low seven bits.
enum byte_kind : unsigned char {
    pass_over,  // blanks, punctuation, control codes
    stop,       // the end of the line (NUL, 0x80) or of the code (";", 0xBB)
    skip_run,   // a digit, or a letter that no key begins with: skip the token
    look_up,    // a letter that some key begins with
};

constexpr auto byte_kinds = [] {
    std::array<byte_kind, 256> kinds{};
    for (int byte = 0; byte < 256; ++byte) {
        const int c = byte & 0x7F;
        byte_kind kind = pass_over;
        if (c == '\0' || c == ';')
            kind = stop;
        else if (is_digit(c))
            kind = skip_run;
        else if (is_letter(c)) {
            kind = skip_run;
            for (const substitution* pair = keyword_table; pair->key != nullptr; ++pair)
                if (fold_table[static_cast<unsigned char>(pair->key[0])] == fold_table[c])
                    kind = look_up;
        }
        kinds[byte] = kind;
    }
    return kinds;
}();

constexpr auto identifier_bytes = [] {
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = is_identifier_char(byte & 0x7F);
    return table;
}();

// Which later passes can change the line: the directive pass needs a "#"
// (or 0xA3, which folds to it), the constant pass a quote. Keywords and
// their replacements hold neither, so the answer holds after the first pass.
struct later_passes {
    bool directives;
    bool constants;
};
later_passes passes_needed();

void rewrite_range_dashes();

}  // namespace

void convert_line()
{
    // A token that begins with a digit (10h, 0x1F) is never looked up, and
    // neither is a word whose first letter begins no key: both are skipped
    // whole. Every other word goes through scan_identifier.
    const later_passes needed = passes_needed();
    const auto* at = reinterpret_cast<const unsigned char*>(line_buffer);
    for (;;) {
        const byte_kind kind = byte_kinds[*at];
        if (kind == stop)
            break;
        if (kind == pass_over) {
            ++at;
        } else if (kind == skip_run) {
            ++at;
            while (identifier_bytes[*at])
                ++at;
        } else {
            line_cursor = line_buffer + (reinterpret_cast<const char*>(at) - line_buffer) + 1;
            char word[word_buffer_size];
            scan_identifier(*at & 0x7F, word);
            substitute_keyword(word);
            at = reinterpret_cast<const unsigned char*>(line_cursor);
        }
    }
    if (needed.directives)
        substitute_directives();
    if (needed.constants)
        convert_hex_constants();
}

bool substitute_keyword(const char* word)
{
    const std::size_t word_length = std::strlen(word);
    if (word_length > longest_key)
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
        line_cursor = start + std::strlen(pair->replacement);
        if (match_word(pair->key, "__badram", false))
            rewrite_range_dashes();
        return true;
    }
    return false;
}

namespace {

later_passes passes_needed()
{
    later_passes needed{false, false};
#if defined(__SSE2__)
    // Sixteen bytes at a time up to the NUL; line_buffer is a whole number
    // of aligned blocks, so no load leaves it.
    static_assert(line_buffer_size % 16 == 0);
    const __m128i nul = _mm_setzero_si128();
    const __m128i hash = _mm_set1_epi8('#');
    const __m128i twin = _mm_set1_epi8(static_cast<char>(0x80 | '#'));
    const __m128i quote = _mm_set1_epi8('\'');
    for (std::size_t at = 0; at < line_buffer_size; at += 16) {
        const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(line_buffer + at));
        auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, nul)));
        const unsigned before_end = ends != 0 ? (ends & (0U - ends)) - 1 : 0xFFFFU;
        const auto hashes = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, hash), _mm_cmpeq_epi8(bytes, twin))));
        const auto quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote)));
        needed.directives = needed.directives || (hashes & before_end) != 0;
        needed.constants = needed.constants || (quotes & before_end) != 0;
        if (ends != 0)
            break;
    }
#else
    for (const char* at = line_buffer; *at != '\0'; ++at) {
        needed.directives = needed.directives || (*at & 0x7F) == '#';
        needed.constants = needed.constants || *at == '\'';
    }
#endif
    return needed;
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
