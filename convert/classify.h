// The first stage: classifies text 32 bytes at a time into named bitmaps,
// bit i standing for byte i. The later stages look for their bytes only here.
#pragma once

#include "vector.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The input buffer holds what is left of earlier chunks and the next chunk.
inline constexpr std::size_t marked_bytes_max = std::size_t{2} * 65536;

// Bit i % 8 of byte i / 8 stands for text[i]: the bits from any place on are
// one load and one shift away. Room is left for a load past the end.
using bitmap = std::uint8_t[marked_bytes_max / 8 + 32];

struct text_marks {
    bitmap text_stop;   // LF, CR, 0x1A and NUL: where a plain line ends
    bitmap code_end;    // ";" and 0x80 by their seven bits: where keywords stop
    bitmap identifier;  // letters and digits
    bitmap key_start;   // a key letter where no identifier character stands before it: a word that may be a keyword
    bitmap special;     // a constant's quote, or a directive's first character by its seven bits
};

// Classifies text[from, count) into marks; from is a multiple of 32, and the
// marks before it stay as they are (a word goes on from them). text is
// followed by at least 32 readable bytes; the bits past count, up to the
// next multiple of 32, are those of the bytes there. The build for the
// processor's vector unit runs (see vector_unit.cpp).
void classify(const char* text, std::size_t from, std::size_t count, text_marks& marks);
namespace vec {
inline namespace QCONV_VECTOR_UNIT {
void classify(const char* text, std::size_t from, std::size_t count, text_marks& marks);
}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec

// A place in the text that there is not.
inline constexpr std::size_t no_position = ~std::size_t{0};

// A load of eight bytes holds at least this many bits from any place on.
inline constexpr std::size_t window_bits = 56;

// The bits of a bitmap from at on; the lowest window_bits of them are sure.
[[gnu::always_inline]] inline std::uint64_t bits_at(const std::uint8_t* bits, std::size_t at)
{
    std::uint64_t loaded;
    std::memcpy(&loaded, bits + at / 8, sizeof loaded);
    if constexpr (std::endian::native == std::endian::big)
        loaded = __builtin_bswap64(loaded);
    return loaded >> (at % 8);
}

// The bits below n, for n up to 64.
[[gnu::always_inline]] constexpr std::uint64_t bits_below(std::size_t n)
{
    return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// The bits below the lowest set bit of bits; all of them when none is set.
[[gnu::always_inline]] constexpr std::uint64_t bits_before_first(std::uint64_t bits)
{
    return (bits & (~bits + 1)) - 1;
}

// The walk takes the marks a slice at a time: 64 bytes of text, from base
// on, whose marks are a 64-bit number each.
inline constexpr std::size_t slice_bytes = 64;
struct slice_marks {
    std::size_t base;
    std::uint64_t stops;
    std::uint64_t code_ends;
    std::uint64_t words;  // key letters that begin a word
    std::uint64_t specials;

    // Every byte that a rule may act on.
    std::uint64_t all() const { return stops | code_ends | words | specials; }
};

// The length of the identifier that begins at at; the first window_bits of
// it are sure.
[[gnu::always_inline]] inline std::size_t word_length(const text_marks& marks, std::size_t at)
{
    return static_cast<std::size_t>(std::countr_one(bits_at(marks.identifier, at)));
}
