// The machine's vector unit behind one small interface: blocks of 32 bytes,
// with AVX2 or SSE2, or with plain loops that give the same bits
// (QCONV_PORTABLE). Each unit offers load and store, splat, operator& and
// operator|, equal and in_range on blocks (the constants built once by the
// caller), and bits; what follows the units is written once over those, and
// so are the finders (finders.h). Each unit's code lives in a namespace of
// its own, so that a file built for AVX2 and one built for SSE2 share no
// definition.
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
#include <algorithm>
#include <iterator>
#endif

namespace vec {

inline constexpr std::size_t width = 32;  // bytes in a block

#ifdef QCONV_AVX2_VARIANT
// Where the build also made a variant for AVX2: whether this processor runs
// it (it has AVX2, and BMI1 and BMI2 for the bits), read once as the
// program starts.
extern const bool runs_avx2;
#endif

#if defined(QCONV_VECTOR_AVX2)
inline namespace avx2 {

struct block {
    __m256i bytes;
};

inline block load(const char* from)
{
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from))};
}

inline void store(char* to, block a)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), a.bytes);
}

// A constant in every byte. The empty asm hides its value, so that the
// compiler keeps a constant that a finder holds (built once, before its
// loop) in a register or on the stack instead of building it anew (three
// instructions) at every use.
template <unsigned char Byte>
inline block splat()
{
    __m256i all = _mm256_set1_epi8(static_cast<char>(Byte));
#if defined(__GNUC__)
    __asm__("" : "+x"(all));
#endif
    return {all};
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
inline block equal(block a, block b)
{
    return {_mm256_cmpeq_epi8(a.bytes, b.bytes)};
}

// The constants with which in_range tests First <= byte <= Last, built once
// by the caller: bytes compare only as signed numbers, so adding
// 0x80 - First moves the range to start at -128.
template <unsigned char First, unsigned char Last>
struct range {
    block move = splat<static_cast<unsigned char>(0x80 - First)>();
    block limit = splat<static_cast<unsigned char>(0x80 + (Last - First) + 1)>();
};
template <unsigned char First, unsigned char Last>
inline block in_range(block a, const range<First, Last>& r)
{
    return {_mm256_cmpgt_epi8(r.limit.bytes, _mm256_add_epi8(a.bytes, r.move.bytes))};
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

inline void store(char* to, block a)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), a.low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), a.high);
}

template <unsigned char Byte>
inline block splat()
{
    alignas(16) static constexpr unsigned char bytes[16] = {Byte, Byte, Byte, Byte, Byte, Byte, Byte, Byte,
                                                            Byte, Byte, Byte, Byte, Byte, Byte, Byte, Byte};
    const __m128i all = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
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

inline block equal(block a, block b)
{
    return {_mm_cmpeq_epi8(a.low, b.low), _mm_cmpeq_epi8(a.high, b.high)};
}

// As for AVX2: the range moved to start at -128, then one signed "less than".
template <unsigned char First, unsigned char Last>
struct range {
    block move = splat<static_cast<unsigned char>(0x80 - First)>();
    block limit = splat<static_cast<unsigned char>(0x80 + (Last - First) + 1)>();
};
template <unsigned char First, unsigned char Last>
inline block in_range(block a, const range<First, Last>& r)
{
    return {_mm_cmplt_epi8(_mm_add_epi8(a.low, r.move.low), r.limit.low),
            _mm_cmplt_epi8(_mm_add_epi8(a.high, r.move.high), r.limit.high)};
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

inline void store(char* to, block a)
{
    for (std::size_t i = 0; i < width; ++i)
        to[i] = static_cast<char>(a.byte[i]);
}

template <unsigned char Byte>
inline block splat()
{
    block result;
    std::fill(std::begin(result.byte), std::end(result.byte), Byte);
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

// A byte of all ones where the test holds, of zeros elsewhere.
inline unsigned char all_or_none(bool holds)
{
    return holds ? 0xFF : 0;
}

inline block equal(block a, block b)
{
    for (std::size_t i = 0; i < width; ++i)
        a.byte[i] = all_or_none(a.byte[i] == b.byte[i]);
    return a;
}

template <unsigned char First, unsigned char Last>
struct range {
};
template <unsigned char First, unsigned char Last>
inline block in_range(block a, const range<First, Last>& /*r*/)
{
    std::transform(std::begin(a.byte), std::end(a.byte), std::begin(a.byte),
                   [](unsigned char b) { return all_or_none(b >= First && b <= Last); });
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

// The tests with constants of their own, for one use.
template <unsigned char Byte>
inline block equal(const block& a)
{
    return equal(a, splat<Byte>());
}
template <unsigned char First, unsigned char Last>
inline block in_range(const block& a)
{
    return in_range(a, range<First, Last>());
}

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
