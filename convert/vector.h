// The machine's vector unit behind one small interface: blocks of 32 bytes
// over the compilers' vector types, written once. Per instruction set only
// what the types cannot say: the bits of a compare's mask, and a lookup in
// a 16-byte table. AVX2 holds a block in one register; SSE2 (the x86-64
// baseline), NEON (little-endian ARM64) and WebAssembly's SIMD128 in two
// 16-byte halves, which keeps 32-byte values out of the calls of a build
// without AVX. Every other processor, WebAssembly without SIMD128, and
// QCONV_PORTABLE have no vector unit here: the passes test a byte at a
// time there (finders.h). Each unit's code lives in a namespace of its
// own, so that a file built for AVX2 and one built for SSE2 share no
// definition; unit_name says which one a file was built with.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__AVX2__) && !defined(QCONV_PORTABLE)
#define QCONV_VECTOR_UNIT avx2
#define QCONV_VECTOR_LOOKS_UP 1
#include <immintrin.h>
#elif defined(__SSE2__) && !defined(QCONV_PORTABLE)
#define QCONV_VECTOR_UNIT sse2
#include <emmintrin.h>
#elif defined(__aarch64__) && defined(__AARCH64EL__) && !defined(QCONV_PORTABLE)
// Every ARM64 processor has NEON. The bits of a block are read in
// little-endian lane order; GCC defines no __LITTLE_ENDIAN__, so the test
// is __AARCH64EL__, and a big-endian ARM64 has no vector unit here.
#define QCONV_VECTOR_UNIT neon
#define QCONV_VECTOR_LOOKS_UP 1
#include <arm_neon.h>
#elif defined(__wasm_simd128__) && !defined(QCONV_PORTABLE)
#define QCONV_VECTOR_UNIT simd128
#define QCONV_VECTOR_LOOKS_UP 1
#include <wasm_simd128.h>
#else
#define QCONV_VECTOR_UNIT portable
#define QCONV_NO_VECTOR_UNIT 1
#endif

namespace vec {

// Bytes in a block, and what the buffers leave for a finder to read past
// the text (two blocks), whichever unit runs.
inline constexpr std::size_t width = 32;

// The unit whose build of the conversion runs on this processor: "avx2",
// "sse2", "neon", "simd128" or "portable" (vector_unit.cpp chooses).
const char* unit_in_use();

inline namespace QCONV_VECTOR_UNIT {

// The unit this file was built with, as the namespace names it.
#define QCONV_VECTOR_UNIT_TEXT(unit) #unit
#define QCONV_VECTOR_UNIT_NAME(unit) QCONV_VECTOR_UNIT_TEXT(unit)
inline constexpr const char* unit_name = QCONV_VECTOR_UNIT_NAME(QCONV_VECTOR_UNIT);
#undef QCONV_VECTOR_UNIT_NAME
#undef QCONV_VECTOR_UNIT_TEXT

#ifdef QCONV_NO_VECTOR_UNIT
// The one way text is copied. The buffers leave room past both ends for a
// vector unit's whole blocks; here the bytes are copied exactly.
inline void copy(char* to, const char* from, std::size_t count)
{
    std::memcpy(to, from, count);
}
#else

// A block is one register with AVX2, two halves of 16 bytes otherwise: GCC
// lowers a 32-byte compare a byte at a time without AVX, and warns when a
// 32-byte value crosses a call there (-Wpsabi).
#if defined(__AVX2__)
inline constexpr std::size_t part_size = 32;
#else
inline constexpr std::size_t part_size = 16;
#endif
inline constexpr std::size_t parts = width / part_size;
using part = unsigned char __attribute__((vector_size(part_size)));
using signed_part = signed char __attribute__((vector_size(part_size)));
// A part as it lies in text: anywhere, and read as bytes. A typedef, as
// Clang lowers the alignment only there.
typedef part part_in_text __attribute__((aligned(1), may_alias));  // NOLINT(modernize-use-using)

struct block {
    part p[parts];
};

// The block whose part i is part_of(i).
template <class Part_of>
[[gnu::always_inline]] inline block make_block(Part_of part_of)
{
    return [&part_of]<std::size_t... Parts>(std::index_sequence<Parts...> /*parts*/)
    {
        return block{{part_of(Parts)...}};
    }
    (std::make_index_sequence<parts>());
}

[[gnu::always_inline]] inline block load(const char* from)
{
    return make_block([from](std::size_t i) { return *reinterpret_cast<const part_in_text*>(from + i * part_size); });
}

[[gnu::always_inline]] inline void store(char* to, const block& a)
{
    for (std::size_t i = 0; i < parts; ++i)
        *reinterpret_cast<part_in_text*>(to + i * part_size) = a.p[i];
}

// A byte in every place. The empty asm hides its value, so that the
// compiler keeps a constant that a test holds (built once, before its
// loop) in a register instead of building it anew at every use. SSE2, with
// half the registers, does better reading its constants from memory.
[[gnu::always_inline]] inline block splat(unsigned char byte)
{
    part all = part{} + byte;
#if defined(__x86_64__) && defined(__AVX2__)
    __asm__("" : "+x"(all));
#elif defined(__aarch64__)
    __asm__("" : "+w"(all));
#endif
    return make_block([all](std::size_t /*i*/) { return all; });
}

[[gnu::always_inline]] inline block operator&(const block& a, const block& b)
{
    return make_block([&](std::size_t i) { return a.p[i] & b.p[i]; });
}
[[gnu::always_inline]] inline block operator|(const block& a, const block& b)
{
    return make_block([&](std::size_t i) { return a.p[i] | b.p[i]; });
}
// 0xFF where the bytes are equal, 0 elsewhere.
[[gnu::always_inline]] inline block equal(const block& a, const block& b)
{
    return make_block([&](std::size_t i) { return (part)(a.p[i] == b.p[i]); });
}
// 0xFF where a + b, as a signed byte, is below limit: with b = 0x80 - first
// and limit = 0x80 + last - first + 1, where first <= a <= last.
[[gnu::always_inline]] inline block below_when_added(const block& a, const block& b, const block& limit)
{
    return make_block([&](std::size_t i) { return (part)((signed_part)(a.p[i] + b.p[i]) < (signed_part)limit.p[i]); });
}
// 0xFF where a and b have a bit in common.
[[gnu::always_inline]] inline block share_a_bit(const block& a, const block& b)
{
    return make_block([&](std::size_t i) { return (part)((a.p[i] & b.p[i]) != 0); });
}

#if defined(__x86_64__) || defined(__wasm_simd128__)
// Bit i set where byte i is 0xFF.
[[gnu::always_inline]] inline std::uint32_t bits(const block& a)
{
#if defined(__AVX2__)
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(std::bit_cast<__m256i>(a.p[0])));
#elif defined(__x86_64__)
    return static_cast<std::uint32_t>(_mm_movemask_epi8(std::bit_cast<__m128i>(a.p[0]))) |
           static_cast<std::uint32_t>(_mm_movemask_epi8(std::bit_cast<__m128i>(a.p[1]))) << 16;
#else
    return static_cast<std::uint32_t>(wasm_i8x16_bitmask(std::bit_cast<v128_t>(a.p[0]))) |
           static_cast<std::uint32_t>(wasm_i8x16_bitmask(std::bit_cast<v128_t>(a.p[1]))) << 16;
#endif
}
// Bit i set where byte i of a is 0xFF, and bit 32 + i where byte i of b is.
[[gnu::always_inline]] inline std::uint64_t bits(const block& a, const block& b)
{
    return bits(a) | std::uint64_t{bits(b)} << width;
}
#else
// NEON has no move of the top bits: each byte keeps the weight of its bit
// in the byte of the result it goes to (1, 2, ... 128), and pairwise adds
// sum each run of 8 bytes into one byte, in lane order; those of two blocks
// at once.
[[gnu::always_inline]] inline std::uint64_t bits(const block& a, const block& b)
{
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const auto weighed = [&weights](const block& x) {
        return vpaddq_u8(vandq_u8(std::bit_cast<uint8x16_t>(x.p[0]), weights),
                         vandq_u8(std::bit_cast<uint8x16_t>(x.p[1]), weights));
    };
    uint8x16_t sums = vpaddq_u8(weighed(a), weighed(b));
    sums = vpaddq_u8(sums, sums);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sums), 0);
}
[[gnu::always_inline]] inline std::uint32_t bits(const block& a)
{
    return static_cast<std::uint32_t>(bits(a, a));
}
#endif

// Where the unit looks bytes up in a 16-byte table: AVX2, NEON and SIMD128
// do, SSE2 does not (SSSE3 would).
#ifdef QCONV_VECTOR_LOOKS_UP

// table[byte] for each byte of indices, each below 16; table holds its 16
// bytes in each 16 of the block.
[[gnu::always_inline]] inline block look_up(const block& table, const block& indices)
{
#if defined(__AVX2__)
    return {{std::bit_cast<part>(
        _mm256_shuffle_epi8(std::bit_cast<__m256i>(table.p[0]), std::bit_cast<__m256i>(indices.p[0])))}};
#elif defined(__wasm_simd128__)
    return make_block([&](std::size_t i) {
        return std::bit_cast<part>(
            wasm_i8x16_swizzle(std::bit_cast<v128_t>(table.p[i]), std::bit_cast<v128_t>(indices.p[i])));
    });
#else
    return make_block([&](std::size_t i) {
        return std::bit_cast<part>(
            vqtbl1q_u8(std::bit_cast<uint8x16_t>(table.p[i]), std::bit_cast<uint8x16_t>(indices.p[i])));
    });
#endif
}
#endif

// The high four bits of each byte, as a number below 16.
[[gnu::always_inline]] inline block high_nibble(const block& a)
{
    return make_block([&](std::size_t i) { return a.p[i] >> 4; });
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
#endif

}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec
