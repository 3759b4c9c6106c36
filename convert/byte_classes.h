// The forms of a byte class that the passes test: each class is stated once,
// as a constexpr predicate of a byte in the file of its rule, and every
// other form is derived from it here at compile time and proved equal to it
// on all 256 byte values. A failed proof names the class, as in
//   In instantiation of 'class vec::avx2::computed_test<ends_code>'
// For a byte at a time, a table of 256 answers; for a block, either two
// 16-entry lookups on the low and the high nibble (where the vector unit
// looks bytes up, the class fits the tables and has two ranges or more) or
// compares of the byte ranges that the class holds.
#pragma once

#include "vector.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

using byte_class = bool (*)(unsigned char);

// The answer for every byte, looked up where a byte is tested alone.
template <byte_class Holds>
inline constexpr std::array<bool, 256> byte_table = [] {
    std::array<bool, 256> answers{};
    for (unsigned byte = 0; byte < 256; ++byte)
        answers[byte] = Holds(static_cast<unsigned char>(byte));
    return answers;
}();
template <byte_class Holds>
constexpr bool in_table(char c)
{
    // Through a reference: cppcheck cannot parse a variable template indexed at once.
    constexpr const std::array<bool, 256>& table = byte_table<Holds>;
    return table[static_cast<unsigned char>(c)];
}

// ---- Byte ranges -------------------------------------------------------------

// A class as ranges of bytes, after the top bit is cleared where the class
// ignores it. A folded range is compared with the case bit set: it holds
// lower-case letters and their upper case alike.
struct byte_ranges {
    static constexpr std::size_t most = 8;
    bool seven_bits = false;
    std::array<unsigned char, most> first{};
    std::array<unsigned char, most> last{};
    std::array<bool, most> folded{};
    std::size_t count = 0;

    // The one byte that the ranges hold, or -1 when they hold none or several.
    constexpr int only_byte() const { return count == 1 && first[0] == last[0] && !seven_bits ? first[0] : -1; }

    constexpr bool holds(unsigned char byte) const
    {
        const auto c = static_cast<unsigned char>(seven_bits ? byte & 0x7F : byte);
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char v = folded[i] ? c | 0x20 : c;
            if (v >= first[i] && v <= last[i])
                return true;
        }
        return false;
    }
};

// The ranges of a class; none where it holds more than byte_ranges::most.
constexpr byte_ranges derive_ranges(byte_class holds)
{
    byte_ranges ranges;
    ranges.seven_bits = true;
    for (unsigned byte = 0; byte < 128; ++byte)
        ranges.seven_bits = ranges.seven_bits &&
                            holds(static_cast<unsigned char>(byte)) == holds(static_cast<unsigned char>(byte | 0x80));
    bool open = false;
    for (unsigned value = 0; value < (ranges.seven_bits ? 0x80U : 0x100U); ++value) {
        const auto c = static_cast<unsigned char>(value);
        if (!holds(c)) {
            ranges.count += open ? 1 : 0;
            open = false;
            continue;
        }
        if (!open && ranges.count == byte_ranges::most)
            return {};  // too many: the proof below fails
        if (!open)
            ranges.first[ranges.count] = c;
        ranges.last[ranges.count] = c;
        open = true;
    }
    ranges.count += open ? 1 : 0;
    // A range within one run of 32 values that have the case bit, whose
    // twin without it is a range too, takes the twin's place.
    for (std::size_t lower = 0; lower < ranges.count; ++lower) {
        const unsigned char first = ranges.first[lower];
        const unsigned char last = ranges.last[lower];
        for (std::size_t upper = 0; upper < ranges.count && (first & 0x20) != 0 && first >> 5 == last >> 5; ++upper) {
            if (ranges.first[upper] != (first ^ 0x20) || ranges.last[upper] != (last ^ 0x20))
                continue;
            ranges.folded[lower] = true;
            for (std::size_t i = upper; i + 1 < ranges.count; ++i) {
                ranges.first[i] = ranges.first[i + 1];
                ranges.last[i] = ranges.last[i + 1];
                ranges.folded[i] = ranges.folded[i + 1];
            }
            --ranges.count;
            lower -= upper < lower ? 1 : 0;
            break;
        }
    }
    return ranges;
}

// Whether a form of a class, a function of a byte, gives the class on every
// byte: the proof of each derived form.
template <byte_class Holds, class Form>
constexpr bool agrees_on_every_byte(Form form)
{
    for (unsigned byte = 0; byte < 256; ++byte)
        if (form(static_cast<unsigned char>(byte)) != Holds(static_cast<unsigned char>(byte)))
            return false;
    return true;
}

// ---- Nibble lookups ----------------------------------------------------------

// A class of seven-bit characters by two lookups: bit h of low[l] says
// whether the class holds the byte h * 16 + l, and high[h] is that bit,
// for h and for h + 8. So low[byte & 15] & high[byte >> 4] is not zero
// where the class holds the byte; high is the same for every class.
inline constexpr std::array<std::uint8_t, 16> high_nibble_bits = {1, 2, 4, 8, 16, 32, 64, 128,
                                                                  1, 2, 4, 8, 16, 32, 64, 128};
template <byte_class Holds>
constexpr std::array<std::uint8_t, 16> low_nibble_bits()
{
    std::array<std::uint8_t, 16> low{};
    for (unsigned byte = 0; byte < 128; ++byte)
        if (Holds(static_cast<unsigned char>(byte)))
            low[byte & 15] = static_cast<std::uint8_t>(low[byte & 15] | 1U << (byte >> 4));
    return low;
}
template <byte_class Holds>
constexpr bool fits_nibble_lookup()
{
    const std::array<std::uint8_t, 16> low = low_nibble_bits<Holds>();
    return agrees_on_every_byte<Holds>(
        [&low](unsigned char byte) { return (low[byte & 15] & high_nibble_bits[byte >> 4]) != 0; });
}

// ---- The block forms ---------------------------------------------------------

#ifndef QCONV_NO_VECTOR_UNIT
namespace vec {
inline namespace QCONV_VECTOR_UNIT {

// A class by compares of its ranges: one equal for a range of one value, a
// signed "less than" after an add for a longer one. The constants are built
// once, with the test.
template <byte_class Holds>
class computed_test {
public:
    static constexpr byte_ranges ranges = derive_ranges(Holds);
    static_assert(agrees_on_every_byte<Holds>([](unsigned char byte) { return ranges.holds(byte); }),
                  "byte class: the class holds more ranges than its block form compares");

    computed_test()
    {
        for (std::size_t i = 0; i < ranges.count; ++i) {
            const unsigned first = ranges.first[i];
            const unsigned span = ranges.last[i] - first;
            moves_[i] = splat(static_cast<unsigned char>(span == 0 ? first : 0x80 - first));
            limits_[i] = splat(static_cast<unsigned char>(0x80 + span + 1));
        }
    }

    // 0xFF where the class holds the byte, 0 elsewhere.
    [[gnu::always_inline]] block in(const block& bytes) const
    {
        return in_ranges(ranges.seven_bits ? bytes & seven_ : bytes, std::make_index_sequence<ranges.count>());
    }

private:
    template <std::size_t... Ranges>
    [[gnu::always_inline]] block in_ranges(const block& c, std::index_sequence<Ranges...> /*ranges*/) const
    {
        return (in_range<Ranges>(c) | ...);
    }
    template <std::size_t Range>
    [[gnu::always_inline]] block in_range(const block& c) const
    {
        const block v = ranges.folded[Range] ? c | case_bit_ : c;
        if constexpr (ranges.first[Range] == ranges.last[Range])
            return equal(v, moves_[Range]);
        else
            return below_when_added(v, moves_[Range], limits_[Range]);
    }

    block seven_ = splat(0x7F);
    block case_bit_ = splat(0x20);
    std::array<block, ranges.count> moves_{};
    std::array<block, ranges.count> limits_{};
};

#ifdef QCONV_VECTOR_LOOKS_UP
// A 16-byte table in each 16 bytes of a block, as look_up takes it.
inline block table_block(const std::array<std::uint8_t, 16>& table)
{
    char repeated[width];
    for (std::size_t at = 0; at < width; at += table.size())
        std::memcpy(repeated + at, table.data(), table.size());
    return load(repeated);
}

// A class by its two nibble lookups. The high nibble's lookup is the same
// for every class, so that the tests of one block share it.
template <byte_class Holds>
class looked_up_test {
public:
    [[gnu::always_inline]] block in(const block& bytes) const
    {
        return share_a_bit(look_up(low_, bytes & nibble_), look_up(high_, high_nibble(bytes)));
    }

private:
    block low_ = table_block(low_nibble_bits<Holds>());
    block high_ = table_block(high_nibble_bits);
    block nibble_ = splat(15);
};

// A class's test on a block: looked up where the unit looks bytes up, the
// lookup holds the class and it saves compares (two ranges or more),
// computed otherwise.
template <byte_class Holds>
using class_test = std::conditional_t<fits_nibble_lookup<Holds>() && computed_test<Holds>::ranges.count >= 2,
                                      looked_up_test<Holds>, computed_test<Holds>>;
#else
template <byte_class Holds>
using class_test = computed_test<Holds>;
#endif

}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec
#endif
