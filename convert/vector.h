// The machine's vector unit behind one small interface: blocks of 32 bytes,
// with AVX2 or SSE2, or with plain loops that give the same bits
// (QCONV_PORTABLE). Each unit's code lives in a namespace of its own, so
// that a file built for AVX2 and one built for SSE2 share no definition.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__AVX2__) && !defined(QCONV_PORTABLE)
#define QCONV_VECTOR_AVX2 1
#define QCONV_VECTOR_UNIT avx2
#include <immintrin.h>
#elif defined(__SSE2__) && !defined(QCONV_PORTABLE)
#define QCONV_VECTOR_SSE2 1
#define QCONV_VECTOR_UNIT sse2
#include <emmintrin.h>
#else
#define QCONV_VECTOR_UNIT portable
#endif

namespace vec {

inline constexpr std::size_t width = 32;  // bytes in a block

#if defined(QCONV_VECTOR_AVX2)
inline namespace avx2 {

struct block {
    __m256i bytes;
};

inline block load(const char* from)
{
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from))};
}

inline void store(char* to, block b)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), b.bytes);
}

inline block splat(unsigned char byte)
{
    return {_mm256_set1_epi8(static_cast<char>(byte))};
}

inline block operator&(block a, block b)
{
    return {_mm256_and_si256(a.bytes, b.bytes)};
}

inline block operator|(block a, block b)
{
    return {_mm256_or_si256(a.bytes, b.bytes)};
}

// 0xFF where the bytes are equal, 0 elsewhere.
inline block equal(block a, unsigned char byte)
{
    return {_mm256_cmpeq_epi8(a.bytes, _mm256_set1_epi8(static_cast<char>(byte)))};
}

// 0xFF where first <= byte <= last: bytes compare only as signed numbers,
// so adding 0x80 - first moves the range to start at -128.
inline block in_range(block a, unsigned char first, unsigned char last)
{
    const __m256i moved = _mm256_add_epi8(a.bytes, _mm256_set1_epi8(static_cast<char>(0x80 - first)));
    return {_mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-128 + (last - first) + 1)), moved)};
}

// Bit i set where byte i is 0xFF.
inline std::uint32_t bits(block a)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(a.bytes));
}

}  // namespace avx2
#elif defined(QCONV_VECTOR_SSE2)
inline namespace sse2 {

// Two SSE2 registers side by side.
struct block {
    __m128i low;
    __m128i high;
};

inline block load(const char* from)
{
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16))};
}

inline void store(char* to, block b)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), b.low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), b.high);
}

inline block splat(unsigned char byte)
{
    const __m128i all = _mm_set1_epi8(static_cast<char>(byte));
    return {all, all};
}

inline block operator&(block a, block b)
{
    return {_mm_and_si128(a.low, b.low), _mm_and_si128(a.high, b.high)};
}

inline block operator|(block a, block b)
{
    return {_mm_or_si128(a.low, b.low), _mm_or_si128(a.high, b.high)};
}

inline block equal(block a, unsigned char byte)
{
    const __m128i b = _mm_set1_epi8(static_cast<char>(byte));
    return {_mm_cmpeq_epi8(a.low, b), _mm_cmpeq_epi8(a.high, b)};
}

// As for AVX2: the range moved to start at -128, then one signed "less than".
inline block in_range(block a, unsigned char first, unsigned char last)
{
    const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - first));
    const __m128i limit = _mm_set1_epi8(static_cast<char>(-128 + (last - first) + 1));
    return {_mm_cmplt_epi8(_mm_add_epi8(a.low, shift), limit), _mm_cmplt_epi8(_mm_add_epi8(a.high, shift), limit)};
}

inline std::uint32_t bits(block a)
{
    return static_cast<std::uint32_t>(_mm_movemask_epi8(a.low)) |
           (static_cast<std::uint32_t>(_mm_movemask_epi8(a.high)) << 16);
}

}  // namespace sse2
#else
inline namespace portable {

struct block {
    unsigned char byte[width];
};

inline block load(const char* from)
{
    block result;
    for (std::size_t i = 0; i < width; ++i)
        result.byte[i] = static_cast<unsigned char>(from[i]);
    return result;
}

inline void store(char* to, block b)
{
    for (std::size_t i = 0; i < width; ++i)
        to[i] = static_cast<char>(b.byte[i]);
}

inline block splat(unsigned char byte)
{
    block result;
    for (auto& b : result.byte)
        b = byte;
    return result;
}

inline block operator&(block a, block b)
{
    for (std::size_t i = 0; i < width; ++i)
        a.byte[i] &= b.byte[i];
    return a;
}

inline block operator|(block a, block b)
{
    for (std::size_t i = 0; i < width; ++i)
        a.byte[i] |= b.byte[i];
    return a;
}

inline block equal(block a, unsigned char byte)
{
    for (auto& b : a.byte)
        b = b == byte ? 0xFF : 0;
    return a;
}

inline block in_range(block a, unsigned char first, unsigned char last)
{
    for (auto& b : a.byte)
        b = b >= first && b <= last ? 0xFF : 0;
    return a;
}

inline std::uint32_t bits(block a)
{
    std::uint32_t result = 0;
    for (std::size_t i = 0; i < width; ++i)
        result |= static_cast<std::uint32_t>(a.byte[i] >> 7) << i;
    return result;
}

}  // namespace portable
#endif

inline namespace QCONV_VECTOR_UNIT {

// The one way text is copied: a block at a time, the first one whatever the
// count (most counts fit one). It reads up to width bytes past from + count
// and writes as far past to + count; the buffers leave room for both, and
// whatever lands past the end is written over next.
inline void copy(char* to, const char* from, std::size_t count)
{
    store(to, load(from));
    for (std::size_t at = width; at < count; at += width)
        store(to + at, load(from + at));
}

}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec
