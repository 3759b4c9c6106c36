// Hexadecimal constants H'digits' become 0xdigits, anywhere in the line.
#include "hex_constant_pass.h"

#include "line_buffer.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__) && !defined(QCONV_PORTABLE)
#define QCONV_SSE2 1
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t farthest_quote = 10;  // from the H: H'12345678' holds eight digits
constexpr std::size_t no_quote = line_buffer_size;

std::size_t next_quote(std::size_t from, std::size_t length);

}  // namespace

// A constant starts only where a quote follows the H, and it ends at the
// next quote: so the scan goes from quote to quote.
std::size_t convert_hex_constants(std::size_t length)
{
    if (length <= 2)
        return length;
    std::size_t quote = next_quote(1, length);
    while (quote != no_quote) {
        const std::size_t closing = next_quote(quote + 1, length);
        if (line_buffer[quote - 1] != 'H' || closing == no_quote || closing - (quote - 1) > farthest_quote) {
            quote = closing;
            continue;
        }
        // Remove the closing quote; then H' becomes 0x, which keeps the length.
        shift_line_left(line_buffer + closing, length - closing);
        --length;
        line_buffer[quote - 1] = '0';
        line_buffer[quote] = 'x';
        quote = next_quote(closing, length);
    }
    return length;
}

namespace {

// The first quote at or after from and before length, or no_quote.
std::size_t next_quote(std::size_t from, std::size_t length)
{
#ifdef QCONV_SSE2
    static_assert(line_buffer_size % 16 == 0);  // no aligned load leaves line_buffer
    const __m128i quote = _mm_set1_epi8('\'');
    std::size_t at = from & ~std::size_t{15};
    unsigned quotes = static_cast<unsigned>(_mm_movemask_epi8(
                          _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(line_buffer + at)), quote))) &
                      (~0U << (from & 15));
    while (quotes == 0) {
        at += 16;
        if (at >= length)
            return no_quote;
        quotes = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(line_buffer + at)), quote)));
    }
    const std::size_t found = at + static_cast<std::size_t>(std::countr_zero(quotes));
    return found < length ? found : no_quote;
#else
    const auto* found = from < length ? static_cast<const char*>(std::memchr(line_buffer + from, '\'', length - from))
                                      : nullptr;
    return found != nullptr ? static_cast<std::size_t>(found - line_buffer) : no_quote;
#endif
}

}  // namespace
