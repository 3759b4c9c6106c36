// Classifies line_buffer sixteen bytes at a time, or a byte at a time where
// the machine has no vector unit we use.
#include "line_map.h"

#include "char_tables.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__) && !defined(QCONV_PORTABLE)
#define QCONV_SSE2 1
#include <emmintrin.h>
#endif

namespace {

// Sets bit at, and clears the rest of its word when it is the word's first:
// the words are cleared as a scan reaches them, never all of them for a
// short line.
void put_bit(line_bitmap bits, std::size_t at, bool set)
{
    const std::uint64_t bit = std::uint64_t{set} << (at % 64);
    if (at % 64 == 0)
        bits[at / 64] = bit;
    else
        bits[at / 64] |= bit;
}

#ifdef QCONV_SSE2
// The bits below the lowest set bit of stops: the bytes before it.
constexpr unsigned before_first(unsigned stops)
{
    return (stops & (0U - stops)) - 1;
}

// Stores the sixteen bits of the block that starts at byte at (a multiple
// of 16) in their place in bits, whatever stood there: one store, on this
// little-endian machine, where the bits of a word lie in the order of its
// bytes. The first block of a word clears the rest of it.
void put_block(line_bitmap bits, std::size_t at, unsigned block)
{
    static_assert(std::endian::native == std::endian::little);
    if (at % 64 == 0) {
        bits[at / 64] = static_cast<std::uint16_t>(block);
        return;
    }
    const auto half_word = static_cast<std::uint16_t>(block);
    std::memcpy(reinterpret_cast<unsigned char*>(bits) + at / 8, &half_word, sizeof half_word);
}

unsigned mask_of(__m128i bytes)
{
    return static_cast<unsigned>(_mm_movemask_epi8(bytes));
}
#endif

}  // namespace

void map_line(line_map& map)
{
    // Comment lines and empty lines, which fill much of a file, have no code.
    const int first = static_cast<unsigned char>(line_buffer[0]) & 0x7F;
    const bool code = first != '\0' && first != ';';
    map.code_end = 0;
#ifdef QCONV_SSE2
    static_assert(line_buffer_size % 16 == 0);  // no aligned load leaves line_buffer
    const __m128i low_seven = _mm_set1_epi8(0x7F);
    const __m128i case_bit = _mm_set1_epi8(0x20);
    const __m128i nul = _mm_setzero_si128();
    const __m128i quote = _mm_set1_epi8('\'');
    __m128i hashes = _mm_setzero_si128();
    unsigned quotes = 0;
    unsigned alphanumeric_before = 0;  // whether the byte before the block is a letter or digit
    std::size_t at = 0;
    for (; code; at += 16) {
        const __m128i raw = _mm_load_si128(reinterpret_cast<const __m128i*>(line_buffer + at));
        const __m128i seven = _mm_and_si128(raw, low_seven);
        const __m128i lowered = _mm_or_si128(seven, case_bit);
        // e and i; l, m and n in a row (SSE2 compares bytes only as signed
        // numbers: x + (128 - 'l') < -128 + 3 is 'l' <= x < 'l' + 3); and _.
        const __m128i l_to_n =
            _mm_cmplt_epi8(_mm_add_epi8(lowered, _mm_set1_epi8(static_cast<char>(128 - 'l'))), _mm_set1_epi8(-128 + 3));
        const __m128i key_letter = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(lowered, _mm_set1_epi8('e')), _mm_cmpeq_epi8(lowered, _mm_set1_epi8('i'))),
            _mm_or_si128(l_to_n, _mm_cmpeq_epi8(seven, _mm_set1_epi8('_'))));
        // A key letter right after a letter or digit begins no word.
        const unsigned alphanumeric =
            mask_of(_mm_or_si128(_mm_cmplt_epi8(_mm_add_epi8(lowered, _mm_set1_epi8(static_cast<char>(128 - 'a'))),
                                                _mm_set1_epi8(-128 + 26)),
                                 _mm_cmplt_epi8(_mm_add_epi8(seven, _mm_set1_epi8(static_cast<char>(128 - '0'))),
                                                _mm_set1_epi8(-128 + 10))));
        put_block(map.key_letter, at, mask_of(key_letter) & ~((alphanumeric << 1) | alphanumeric_before));
        alphanumeric_before = alphanumeric >> 15;
        const __m128i block_hashes = _mm_cmpeq_epi8(seven, _mm_set1_epi8('#'));
        const unsigned stops =
            mask_of(_mm_or_si128(_mm_cmpeq_epi8(seven, nul), _mm_cmpeq_epi8(seven, _mm_set1_epi8(';'))));
        if (stops != 0) {
            map.hash = mask_of(hashes) != 0 || (mask_of(block_hashes) & before_first(stops)) != 0;
            map.code_end = at + static_cast<std::size_t>(std::countr_zero(stops));
            break;
        }
        hashes = _mm_or_si128(hashes, block_hashes);
        const unsigned block_quotes = mask_of(_mm_cmpeq_epi8(raw, quote));
        quotes |= block_quotes;
        put_block(map.quote, at, block_quotes);
    }
    if (!code)
        map.hash = false;
    // The rest of the line, from the block where the code ends, up to its NUL.
    for (;; at += 16) {
        const __m128i raw = _mm_load_si128(reinterpret_cast<const __m128i*>(line_buffer + at));
        unsigned block_quotes = mask_of(_mm_cmpeq_epi8(raw, quote));
        const unsigned nuls = mask_of(_mm_cmpeq_epi8(raw, nul));
        if (nuls != 0)
            block_quotes &= before_first(nuls);
        quotes |= block_quotes;
        put_block(map.quote, at, block_quotes);
        if (nuls != 0) {
            map.length = at + static_cast<std::size_t>(std::countr_zero(nuls));
            break;
        }
    }
    map.has_quote = quotes != 0;
#else
    bool hashes = false;
    std::size_t at = 0;
    for (; code; ++at) {
        const int c = static_cast<unsigned char>(line_buffer[at]) & 0x7F;
        if (c == '\0' || c == ';')
            break;
        put_bit(map.key_letter, at, is_key_letter(c));
        hashes = hashes || c == '#';
    }
    map.code_end = at;
    map.hash = hashes;
    map.length = std::strlen(line_buffer);
    map_quotes(map.quote, map.length);
    map.has_quote = next_set(map.quote, 0, map.length) < map.length;
#endif
}

void map_quotes(line_bitmap quote, std::size_t length)
{
    for (std::size_t at = 0; at < length; ++at)
        put_bit(quote, at, line_buffer[at] == '\'');
}

std::size_t next_set(const line_bitmap bits, std::size_t from, std::size_t end)
{
    if (from >= end)
        return end;
    std::size_t w = from / 64;
    const std::size_t last = (end - 1) / 64;
    std::uint64_t set = bits[w] & (~std::uint64_t{0} << (from % 64));
    while (set == 0) {
        if (++w > last)
            return end;
        set = bits[w];
    }
    const std::size_t found = w * 64 + static_cast<std::size_t>(std::countr_zero(set));
    return found < end ? found : end;
}
