// The first stage: classifies text 32 bytes at a time into named bitmaps,
// bit i standing for byte i. The later stages look for their bytes only here.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The input buffer holds what is left of earlier blocks and the next block.
inline constexpr std::size_t marked_bytes_max = std::size_t{2} * 65536;

// Bit i % 8 of byte i / 8 stands for text[i]: the bits from any place on are
// one load and one shift away. Room is left for a load past the end.
using bitmap = std::uint8_t[marked_bytes_max / 8 + 32];

struct text_marks {
    bitmap text_stop;   // LF, CR, 0x1A and NUL: where a plain line ends
    bitmap code_end;    // ";" and 0x80 by their seven bits: where keywords stop
    bitmap identifier;  // letters and digits
    bitmap key_start;   // the first letter of a keyword, where no identifier character stands before it
    bitmap special;     // a quote, or "#" by its seven bits
};

// Classifies text[from, count) into marks; from is a multiple of 32, and the
// marks before it stay as they are (a word goes on from them). text is
// followed by at least 32 readable bytes; the bits past count, up to the
// next multiple of 32, are those of the bytes there.
void classify(const char* text, std::size_t from, std::size_t count, text_marks& marks);

// A load of eight bytes holds at least this many bits from any place on.
inline constexpr std::size_t window_bits = 56;

// The bits of a bitmap from at on; the lowest window_bits of them are sure.
inline std::uint64_t bits_at(const std::uint8_t* bits, std::size_t at)
{
    std::uint64_t word;
    std::memcpy(&word, bits + at / 8, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word >> (at % 8);
}

// The bits below n, for n up to 64.
constexpr std::uint64_t bits_below(std::size_t n)
{
    return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// The bits below the lowest set bit of bits; all of them when none is set.
constexpr std::uint64_t bits_before_first(std::uint64_t bits)
{
    return (bits & (~bits + 1)) - 1;
}
