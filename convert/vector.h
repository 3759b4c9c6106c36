// The machine's vector unit behind one small interface: blocks of 32 bytes,
// with AVX2 or SSE2 on x86-64, NEON on little-endian ARM64, or with plain
// loops that give the same bits (QCONV_PORTABLE, and every other
// processor). Each unit offers load and store, splat, operator& and
// operator|, equal and in_range on blocks (the constants built once by the
// caller), and bits; what follows the units is written once over those, and
// so are the finders (finders.h). Each unit's code lives in a namespace of
// its own, so that a file built for AVX2 and one built for SSE2 share no
// definition; unit_name says which one a file was built with.
#pragma once

#include <array>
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
#elif defined(__aarch64__) && defined(__AARCH64EL__) && !defined(QCONV_PORTABLE)
// Every ARM64 processor has NEON. The bits of a block are read in
// little-endian lane order; GCC defines no __LITTLE_ENDIAN__, so the test
// is __AARCH64EL__, and a big-endian ARM64 takes the plain loops.
#define QCONV_VECTOR_NEON 1
#define QCONV_VECTOR_UNIT neon
// Byte classes are looked up (classes, in_class) rather than compared.
#define QCONV_VECTOR_LOOKS_UP_CLASSES 1
#include <arm_neon.h>
#else
#define QCONV_VECTOR_UNIT portable
#include <algorithm>
#include <iterator>
#endif

namespace vec {

inline constexpr std::size_t width = 32;  // bytes in a block

// The unit whose build of the conversion runs on this processor: "avx2",
// "sse2", "neon" or "portable" (vector_unit.cpp chooses).
const char* unit_in_use();

#ifdef QCONV_AVX2_VARIANT
// Where the build also made a variant for AVX2: whether this processor runs
// it (it has AVX2, and BMI1 and BMI2 for the bits), read once as the
// program starts.
extern const bool runs_avx2;
#endif

// Byte classes by two lookups, for a unit that has a 16-byte table lookup:
// a byte is in class i where low[byte & 15] & high[byte >> 4] & mask[i] is
// not zero. Each class takes a bit for each set of low nibbles that a high
// nibble of its seven-bit values has, so that the tables hold it exactly;
// high repeats for the top bit set, which the classes ignore.
template <std::size_t Classes>
struct nibble_classes {
    std::array<std::uint8_t, 16> low{};
    std::array<std::uint8_t, 16> high{};
    std::array<std::uint8_t, Classes> mask{};
    std::size_t bits_used = 0;
    bool fits = true;  // no more than eight bits

    constexpr bool holds(std::size_t class_index, unsigned char byte) const
    {
        return (low[byte & 15] & high[byte >> 4] & mask[class_index]) != 0;
    }
};

using byte_class = bool (*)(unsigned char);

template <std::size_t Classes>
constexpr nibble_classes<Classes> derive_nibble_classes(const std::array<byte_class, Classes>& classes)
{
    nibble_classes<Classes> tables;
    std::array<std::uint16_t, 8> lows_of_bit{};  // the low nibbles that each bit holds
    for (std::size_t c = 0; c < Classes; ++c) {
        const std::size_t first_bit = tables.bits_used;
        for (std::size_t high = 0; high < 8; ++high) {
            std::uint16_t lows = 0;
            for (std::size_t low = 0; low < 16; ++low)
                if (classes[c](static_cast<unsigned char>(high * 16 + low)))
                    lows = static_cast<std::uint16_t>(lows | 1U << low);
            if (lows == 0)
                continue;
            std::size_t bit = first_bit;
            while (bit < tables.bits_used && lows_of_bit[bit] != lows)
                ++bit;
            if (bit == 8) {
                tables.fits = false;
                return tables;
            }
            if (bit == tables.bits_used) {
                lows_of_bit[bit] = lows;
                ++tables.bits_used;
                for (std::size_t low = 0; low < 16; ++low)
                    if ((lows >> low & 1) != 0)
                        tables.low[low] = static_cast<std::uint8_t>(tables.low[low] | 1U << bit);
            }
            tables.high[high] = static_cast<std::uint8_t>(tables.high[high] | 1U << bit);
            tables.high[high + 8] = tables.high[high];
            tables.mask[c] = static_cast<std::uint8_t>(tables.mask[c] | 1U << bit);
        }
    }
    return tables;
}

// Whether the tables give each class exactly, on every byte.
template <std::size_t Classes>
constexpr bool holds_classes(const nibble_classes<Classes>& tables, const std::array<byte_class, Classes>& classes)
{
    for (std::size_t c = 0; c < Classes; ++c)
        for (unsigned byte = 0; byte < 256; ++byte)
            if (tables.holds(c, static_cast<unsigned char>(byte)) != classes[c](static_cast<unsigned char>(byte)))
                return false;
    return true;
}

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
#elif defined(QCONV_VECTOR_NEON)
inline namespace neon {

// Two NEON registers side by side.
struct block {
    uint8x16_t low;
    uint8x16_t high;
};

inline block load(const char* from)
{
    return {vld1q_u8(reinterpret_cast<const std::uint8_t*>(from)),
            vld1q_u8(reinterpret_cast<const std::uint8_t*>(from + 16))};
}

inline void store(char* to, block a)
{
    vst1q_u8(reinterpret_cast<std::uint8_t*>(to), a.low);
    vst1q_u8(reinterpret_cast<std::uint8_t*>(to + 16), a.high);
}

// A constant in every byte. The empty asm hides its value, so that a
// constant that a test holds stays in a register (NEON has 32) instead of
// being made anew at every use in a loop.
template <unsigned char Byte>
inline block splat()
{
    uint8x16_t all = vdupq_n_u8(Byte);
#if defined(__GNUC__)
    __asm__("" : "+w"(all));
#endif
    return {all, all};
}

inline block operator&(block a, block b)
{
    return {vandq_u8(a.low, b.low), vandq_u8(a.high, b.high)};
}

inline block operator|(block a, block b)
{
    return {vorrq_u8(a.low, b.low), vorrq_u8(a.high, b.high)};
}

inline block equal(block a, block b)
{
    return {vceqq_u8(a.low, b.low), vceqq_u8(a.high, b.high)};
}

// Bytes compare as unsigned numbers here: First <= byte <= Last is
// byte - First <= Last - First, where bytes below First wrap to large.
template <unsigned char First, unsigned char Last>
struct range {
    block first = splat<First>();
    block span = splat<static_cast<unsigned char>(Last - First)>();
};
template <unsigned char First, unsigned char Last>
inline block in_range(block a, const range<First, Last>& r)
{
    return {vcleq_u8(vsubq_u8(a.low, r.first.low), r.span.low), vcleq_u8(vsubq_u8(a.high, r.first.high), r.span.high)};
}

// NEON has no move of the top bits: each byte keeps the weight of its bit
// in the byte of the result it goes to (1, 2, ... 128), and three pairwise
// adds sum each run of 8 bytes into one byte, in lane order.
inline std::uint32_t bits(block a)
{
    static constexpr std::uint8_t weight_bytes[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t weights = vld1q_u8(weight_bytes);
    uint8x16_t sums = vpaddq_u8(vandq_u8(a.low, weights), vandq_u8(a.high, weights));
    sums = vpaddq_u8(sums, sums);
    sums = vpaddq_u8(sums, sums);
    return vgetq_lane_u32(vreinterpretq_u32_u8(sums), 0);
}

// The class bits of each byte, by one lookup for its low nibble and one for
// its high nibble: in place of the compares that each class would take.
template <std::size_t Classes>
inline block classes(block a, const nibble_classes<Classes>& tables)
{
    const uint8x16_t low = vld1q_u8(tables.low.data());
    const uint8x16_t high = vld1q_u8(tables.high.data());
    const uint8x16_t nibble = vdupq_n_u8(15);
    return {vandq_u8(vqtbl1q_u8(low, vandq_u8(a.low, nibble)), vqtbl1q_u8(high, vshrq_n_u8(a.low, 4))),
            vandq_u8(vqtbl1q_u8(low, vandq_u8(a.high, nibble)), vqtbl1q_u8(high, vshrq_n_u8(a.high, 4)))};
}

// 0xFF where a byte's class bits hold one of mask's.
inline block in_class(block class_bits, std::uint8_t mask)
{
    const uint8x16_t bits_of_class = vdupq_n_u8(mask);
    return {vtstq_u8(class_bits.low, bits_of_class), vtstq_u8(class_bits.high, bits_of_class)};
}

}  // namespace neon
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

// The unit this file was built with, as the namespace names it.
#define QCONV_VECTOR_UNIT_TEXT(unit) #unit
#define QCONV_VECTOR_UNIT_NAME(unit) QCONV_VECTOR_UNIT_TEXT(unit)
inline constexpr const char* unit_name = QCONV_VECTOR_UNIT_NAME(QCONV_VECTOR_UNIT);
#undef QCONV_VECTOR_UNIT_NAME
#undef QCONV_VECTOR_UNIT_TEXT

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
