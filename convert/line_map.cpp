// Classifies line_buffer sixteen bytes at a time, or a byte at a time where
// the machine has no vector unit we use.
#include "line_map.h"

#include "char_tables.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#if defined(__SSE2__) && !defined(QCONV_PORTABLE)
#define QCONV_SSE2 1
#include <emmintrin.h>
#endif

namespace {

// The bits below the lowest set bit of stops: the bytes before it.
constexpr unsigned before_first(unsigned stops)
{
    return (stops & (0U - stops)) - 1;
}

}  // namespace

void map_line(line_map& map)
{
    std::fill(std::begin(map.identifier), std::end(map.identifier), 0);
    // Comment lines and empty lines, which fill much of a file, have no code.
    const int first = static_cast<unsigned char>(line_buffer[0]) & 0x7F;
    const bool code = first != '\0' && first != ';';
    map.code_end = 0;
#ifdef QCONV_SSE2
    static_assert(line_buffer_size % 16 == 0);  // no load leaves line_buffer
    const __m128i low_seven = _mm_set1_epi8(0x7F);
    const __m128i case_bit = _mm_set1_epi8(0x20);
    // x + (128 - low) < -128 + count, signed, is low <= x < low + count:
    // SSE2 has only signed byte comparisons.
    const __m128i letter_base = _mm_set1_epi8(static_cast<char>(128 - 'a'));
    const __m128i digit_base = _mm_set1_epi8(static_cast<char>(128 - '0'));
    const __m128i letters = _mm_set1_epi8(-128 + 26);
    const __m128i digits = _mm_set1_epi8(-128 + 10);
    const __m128i underscore = _mm_set1_epi8('_');
    const __m128i dollar = _mm_set1_epi8('$');
    const __m128i dot = _mm_set1_epi8('.');
    const __m128i semicolon = _mm_set1_epi8(';');
    const __m128i hash = _mm_set1_epi8('#');
    const __m128i quote = _mm_set1_epi8('\'');
    const __m128i nul = _mm_setzero_si128();
    unsigned hashes = 0;
    unsigned quotes = 0;
    std::size_t at = 0;
    for (; code; at += 16) {
        const __m128i raw = _mm_load_si128(reinterpret_cast<const __m128i*>(line_buffer + at));
        const __m128i seven = _mm_and_si128(raw, low_seven);
        const __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(_mm_or_si128(seven, case_bit), letter_base), letters);
        const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(seven, digit_base), digits);
        const __m128i other = _mm_or_si128(_mm_cmpeq_epi8(seven, underscore),
                                           _mm_or_si128(_mm_cmpeq_epi8(seven, dollar), _mm_cmpeq_epi8(seven, dot)));
        const auto bits =
            static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), other)));
        map.identifier[at / 64] |= bits << (at % 64);
        const auto stops = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(seven, nul), _mm_cmpeq_epi8(seven, semicolon))));
        const auto block_hashes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(seven, hash)));
        if (stops != 0) {
            hashes |= block_hashes & before_first(stops);
            map.code_end = at + static_cast<std::size_t>(std::countr_zero(stops));
            break;
        }
        hashes |= block_hashes;
        quotes |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(raw, quote)));
    }
    // The rest of the line, from the block where the code ends, up to its NUL.
    for (;; at += 16) {
        const __m128i raw = _mm_load_si128(reinterpret_cast<const __m128i*>(line_buffer + at));
        const auto block_quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(raw, quote)));
        const auto nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(raw, nul)));
        if (nuls != 0) {
            quotes |= block_quotes & before_first(nuls);
            map.length = at + static_cast<std::size_t>(std::countr_zero(nuls));
            break;
        }
        quotes |= block_quotes;
    }
    map.hash = hashes != 0;
    map.quote = quotes != 0;
#else
    bool hashes = false;
    std::size_t at = 0;
    for (; code; ++at) {
        const int c = static_cast<unsigned char>(line_buffer[at]) & 0x7F;
        if (c == '\0' || c == ';')
            break;
        if (is_identifier_char(c))
            map.identifier[at / 64] |= std::uint64_t{1} << (at % 64);
        hashes = hashes || c == '#';
    }
    map.code_end = at;
    map.hash = hashes;
    map.length = std::strlen(line_buffer);
    map.quote = std::memchr(line_buffer, '\'', map.length) != nullptr;
#endif
}

std::size_t next_clear(const line_bitmap bits, std::size_t from)
{
    std::size_t w = from / 64;
    std::uint64_t clear = ~bits[w] & (~std::uint64_t{0} << (from % 64));
    while (clear == 0) {
        if (++w == line_map_words)
            return line_buffer_size;
        clear = ~bits[w];
    }
    return w * 64 + static_cast<std::size_t>(std::countr_zero(clear));
}
