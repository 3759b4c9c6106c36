// The machine's vector unit behind one small interface, over the compilers'
// vector types: bytes in parts of 32 (AVX2) or 16 (SSE2, the x86-64
// baseline; NEON on little-endian ARM64; WebAssembly's SIMD128), the
// operations that the byte classes are written with, and the bits of a
// block of 64. Per instruction set only what the types cannot say: the bits
// of a compare. Every other processor, and QCONV_PORTABLE, has no vector
// unit here: the find tests a byte at a time there. Each unit's code lives
// in a namespace of its own, which names the unit, so that a file built for
// AVX2 and one built for SSE2 share no definition.
#pragma once

#include "lexical.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__AVX2__) && !defined(QCONV_PORTABLE)
#define QCONV_VECTOR_UNIT avx2
#include <immintrin.h>
#elif defined(__SSE2__) && !defined(QCONV_PORTABLE)
#define QCONV_VECTOR_UNIT sse2
#include <emmintrin.h>
#elif defined(__aarch64__) && defined(__AARCH64EL__) && !defined(QCONV_PORTABLE)
// Every ARM64 processor has NEON. The bits of a block are read in
// little-endian lane order; GCC defines no __LITTLE_ENDIAN__, so the test
// is __AARCH64EL__, and a big-endian ARM64 has no vector unit here.
#define QCONV_VECTOR_UNIT neon
#include <arm_neon.h>
#elif defined(__wasm_simd128__) && !defined(QCONV_PORTABLE)
#define QCONV_VECTOR_UNIT simd128
#include <wasm_simd128.h>
#else
#define QCONV_VECTOR_UNIT portable
#define QCONV_NO_VECTOR_UNIT 1
#endif

// A rule's rare path is a call of its own, so that the walk keeps its state
// in registers; but with NEON, where no vector register outlives a call and
// the walk would build its constants anew in every block, it is inlined.
#if defined(__aarch64__) && !defined(QCONV_NO_VECTOR_UNIT)
#define QCONV_RARE_PATH gnu::always_inline
#else
#define QCONV_RARE_PATH gnu::noinline
#endif

namespace vec {
inline namespace QCONV_VECTOR_UNIT {

// Bytes tested at once, and the NUL bytes that follow a text: a block read
// at its end stays inside them.
inline constexpr std::size_t block_size = 64;
inline constexpr std::size_t text_padding = block_size;

#ifdef QCONV_NO_VECTOR_UNIT
// The one way text is copied. The buffers leave room past both ends for a
// vector unit's whole parts; here the bytes are copied exactly.
inline void copy(char* to, const char* from, std::size_t count)
{
    std::memcpy(to, from, count);
}
#else

// A part is one register: 32 bytes with AVX2, 16 otherwise (GCC lowers a
// 32-byte compare a byte at a time without AVX, and warns when a 32-byte
// value crosses a call there).
#if defined(__AVX2__)
inline constexpr std::size_t part_size = 32;
#else
inline constexpr std::size_t part_size = 16;
#endif
inline constexpr std::size_t parts = block_size / part_size;
using part = unsigned char __attribute__((vector_size(part_size)));
// A part as it lies in text: anywhere, and read as bytes. A typedef, as
// Clang lowers the alignment only there.
typedef part part_in_text __attribute__((aligned(1), may_alias));  // NOLINT(modernize-use-using)

// What a test of a part gives: 0xFF in each byte where it holds, 0 elsewhere.
using mask = signed char __attribute__((vector_size(part_size)));

[[gnu::always_inline]] inline part load(const char* from)
{
    return *reinterpret_cast<const part_in_text*>(from);
}
[[gnu::always_inline]] inline void store(char* to, part bytes)
{
    *reinterpret_cast<part_in_text*>(to) = bytes;
}

// Bit i set where byte i of the block is 0xFF, the parts in the order of the
// text.
[[gnu::always_inline]] inline std::uint64_t bits(const mask (&block)[parts])
{
#if defined(__aarch64__)
    // NEON has no move of the top bits: each byte keeps the weight of its
    // bit in the byte it goes to (1, 2, ... 128), and three rounds of
    // pairwise adds sum each run of 8 bytes into one, in lane order.
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const auto weighed = [&](std::size_t i) { return vandq_u8(reinterpret_cast<uint8x16_t>(block[i]), weights); };
    const uint8x16_t sums = vpaddq_u8(vpaddq_u8(weighed(0), weighed(1)), vpaddq_u8(weighed(2), weighed(3)));
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(sums, sums)), 0);
#else
    std::uint64_t all = 0;
    for (std::size_t i = 0; i < parts; ++i)
#if defined(__AVX2__)
        all |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(reinterpret_cast<__m256i>(block[i])))}
               << (32 * i);
#elif defined(__SSE2__)
        all |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(block[i])))}
               << (16 * i);
#else
        all |= std::uint64_t{static_cast<std::uint16_t>(wasm_i8x16_bitmask(reinterpret_cast<v128_t>(block[i])))}
               << (16 * i);
#endif
    return all;
#endif
}

// The one way text is copied: a part at a time, the first one whatever the
// count (most counts fit one). It reads up to part_size bytes past from +
// count and writes as far past to + count; the buffers leave room for both,
// and whatever lands past the end is written over next.
[[gnu::always_inline]] inline void copy(char* to, const char* from, std::size_t count)
{
    store(to, load(from));
    for (std::size_t at = part_size; at < count; at += part_size)
        store(to + at, load(from + at));
}

// A byte in every place of a part. x86 reads it from a table (defined in
// walk.cpp, which says why) through a pointer that an empty asm hides, so
// that it is an operand in memory: built from an immediate, GCC builds it
// anew in every block.
#if defined(__x86_64__)
#define QCONV_SPLAT_TABLE 1
struct splat_table {
    unsigned char rows[256][part_size];
};
constexpr splat_table splat_rows()
{
    splat_table table{};
    for (unsigned row = 0; row < 256; ++row)
        for (unsigned char& byte : table.rows[row])
            byte = static_cast<unsigned char>(row);
    return table;
}
extern const splat_table splats;
#endif
#endif

}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec

#ifdef QCONV_SPLAT_TABLE
template <>
[[gnu::always_inline]] inline vec::part each<vec::part>(unsigned char value)
{
    const vec::splat_table* table = &vec::splats;
    __asm__("" : "+r"(table));
    return *reinterpret_cast<const vec::part_in_text*>(table->rows[value]);
}
#endif
