// Classifies line_buffer sixteen bytes at a time, or a byte at a time where
// the machine has no vector unit we use.
#include "line_map.h"

#include "char_tables.h"

#include <algorithm>
#include <bit>
#include <iterator>

#if defined(__SSE2__) && !defined(QCONV_PORTABLE)
#define QCONV_SSE2 1
#include <emmintrin.h>
#endif

void map_line(line_map& map)
{
    std::fill(std::begin(map.identifier), std::end(map.identifier), 0);
    // Comment lines and empty lines, which fill much of a file, have no code.
    const int first = static_cast<unsigned char>(line_buffer[0]) & 0x7F;
    if (first == '\0' || first == ';') {
        map.code_end = 0;
        map.hash = false;
        return;
    }
    unsigned hashes = 0;
#ifdef QCONV_SSE2
    static_assert(line_buffer_size % 16 == 0);  // no load leaves line_buffer
    const __m128i low_seven = _mm_set1_epi8(0x7F);
    const __m128i case_bit = _mm_set1_epi8(0x20);
    const __m128i sign = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i letter_a = _mm_set1_epi8('a');
    const __m128i digit_0 = _mm_set1_epi8('0');
    const __m128i letters = _mm_set1_epi8(-128 + 26);
    const __m128i digits = _mm_set1_epi8(-128 + 10);
    const __m128i underscore = _mm_set1_epi8('_');
    const __m128i dollar = _mm_set1_epi8('$');
    const __m128i dot = _mm_set1_epi8('.');
    const __m128i semicolon = _mm_set1_epi8(';');
    const __m128i hash = _mm_set1_epi8('#');
    const __m128i nul = _mm_setzero_si128();
    for (std::size_t at = 0;; at += 16) {
        const __m128i seven =
            _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(line_buffer + at)), low_seven);
        // x - low < count, unsigned, as SSE2 has only signed byte comparisons.
        const __m128i letter =
            _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(_mm_or_si128(seven, case_bit), letter_a), sign), letters);
        const __m128i digit = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(seven, digit_0), sign), digits);
        const __m128i other = _mm_or_si128(_mm_cmpeq_epi8(seven, underscore),
                                           _mm_or_si128(_mm_cmpeq_epi8(seven, dollar), _mm_cmpeq_epi8(seven, dot)));
        const auto bits =
            static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), other)));
        map.identifier[at / 64] |= bits << (at % 64);
        const auto stops = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(seven, nul), _mm_cmpeq_epi8(seven, semicolon))));
        const auto block_hashes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(seven, hash)));
        if (stops != 0) {
            hashes |= block_hashes & ((stops & (0U - stops)) - 1);
            map.code_end = at + static_cast<std::size_t>(std::countr_zero(stops));
            break;
        }
        hashes |= block_hashes;
    }
#else
    for (std::size_t at = 0;; ++at) {
        const int c = static_cast<unsigned char>(line_buffer[at]) & 0x7F;
        if (c == '\0' || c == ';') {
            map.code_end = at;
            break;
        }
        if (is_identifier_char(c))
            map.identifier[at / 64] |= std::uint64_t{1} << (at % 64);
        hashes |= c == '#' ? 1U : 0U;
    }
#endif
    map.hash = hashes != 0;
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
