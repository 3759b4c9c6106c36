// Stage 1 of the conversion, the find: where in a text the rules may act.
// With a vector unit each block of 64 bytes is tested at once into bitmasks
// by the rules' own byte classes, and the set bits are handed out in the
// order of the text; without one, a byte at a time through a table of the
// same classes. What is found: the words that may be keys (those that begin
// with a first letter of a key), and the bytes of events: line ends, CR,
// 0x1A and NUL, the end of the code part, the start of a directive, the
// quote.
#pragma once

#include "directives.h"
#include "hex_constants.h"
#include "keywords.h"
#include "reading_rules.h"
#include "vector.h"

#include <cstddef>
#include <cstdint>

// The bytes at which a rule may act, for a block: the common ones, and in
// one range every control byte and every byte with the top bit, which holds
// the rare ones (a line's end, CR, 0x1A, NUL, the code part's other end) and
// some that the walk passes over.
template <class Bytes>
[[gnu::always_inline]] constexpr auto is_event(Bytes byte)
{
    return in_range(byte, 0x80, 0x1F) | is(byte, comment_start) | is_directive_start(byte) | is_constant_quote(byte);
}

namespace vec {
inline namespace QCONV_VECTOR_UNIT {

static_assert(
    [] {
        for (unsigned value = 0; value < 256; ++value) {
            const auto byte = static_cast<unsigned char>(value);
            const bool acted_on =
                stops_text(byte) || ends_code(byte) || is_directive_start(byte) || is_constant_quote(byte);
            if (acted_on && (is_identifier_char(byte) || !is_event(byte)))
                return false;
        }
        return true;
    }(),
    "is_event: holds every byte that a rule acts on (stops_text, ends_code, is_directive_start, is_constant_quote), "
    "none of them an identifier character, so that the find passes none and tells them from words");

// The classes of each byte for a byte tested alone, read from a table
// (defined in walk.cpp, which says why). An event is a byte of is_event
// that is no identifier character, as a block's test tells them.
enum class_bit : unsigned char { identifier_bit = 1, key_start_bit = 2, event_bit = 4 };
struct class_table {
    unsigned char of[256];
};
constexpr class_table classes_of_bytes()
{
    class_table classes{};
    for (unsigned value = 0; value < 256; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        classes.of[value] = static_cast<unsigned char>((is_identifier_char(byte) ? identifier_bit : 0) |
                                                       (is_key_start(byte) ? key_start_bit : 0) |
                                                       (is_event(byte) && !is_identifier_char(byte) ? event_bit : 0));
    }
    return classes;
}
extern const class_table byte_classes;

[[gnu::always_inline]] inline unsigned char classes_of(char byte)
{
    return byte_classes.of[static_cast<unsigned char>(byte)];
}

// The length of the word from text[0], counted from `counted` on, up to one
// more than the longest key.
[[gnu::always_inline]] inline std::size_t word_length(const char* text, std::size_t counted)
{
    while (counted <= longest_key && (classes_of(text[counted]) & identifier_bit) != 0)
        ++counted;
    return counted;
}

#ifndef QCONV_NO_VECTOR_UNIT
// Hands each place where a rule may act, from `from` (a line's start) on, to
// act(at, word) in the order of the text, until act or go_on(next), asked
// at least once a block with the place that the find comes to next, gives
// false: a word
// that may be a key, of `word` characters (told up to one more than the
// longest key), or an event's byte (word 0). The text is followed by a NUL,
// an event at which act stops, and text_padding bytes in all. Each block is
// tested at once, as the walk comes to it; what it finds beyond is_event is
// a byte of is_key_start that is no identifier character.
template <class Act, class Go_on>
[[gnu::always_inline]] inline void for_each_place(const char* text, std::size_t from, Act act, Go_on go_on)
{
    std::uint64_t before = 0;
    for (std::size_t base = from; go_on(base); base += block_size) {
        mask identifier[parts];
        mask candidate[parts];
#pragma GCC unroll 4
        for (std::size_t i = 0; i < parts; ++i) {
            const part block = load(text + base + i * part_size);
            identifier[i] = is_identifier_char(block);
            candidate[i] = is_key_start(block) | is_event(block);
        }
        const std::uint64_t identifiers = bits(identifier);
        const std::uint64_t candidates = bits(candidate);
        const std::uint64_t words = candidates & identifiers & ~(identifiers << 1 | before >> (block_size - 1));
        before = identifiers;
        for (std::uint64_t places = words | (candidates & ~identifiers); places != 0; places &= places - 1) {
            const auto bit = static_cast<std::size_t>(__builtin_ctzll(places));
            std::size_t length = 0;
            if (((words >> bit) & 1) != 0) {
                // The word ends at the first byte after it that is no
                // identifier character, or goes on in the next block.
                const std::uint64_t ends = ~identifiers & (~std::uint64_t{0} << bit);
                length = (ends == 0 ? block_size : static_cast<std::size_t>(__builtin_ctzll(ends))) - bit;
                if (ends == 0)
                    length = word_length(text + base + bit, length);
            }
            if (!act(base + bit, length))
                return;
        }
    }
}
#else
// The same places a byte at a time, through the table of the classes.
template <class Act, class Go_on>
inline void for_each_place(const char* text, std::size_t from, Act act, Go_on go_on)
{
    std::size_t asked = from;  // where go_on was last asked
    for (std::size_t at = from;;) {
        while (classes_of(text[at]) == 0)
            ++at;  // a byte of no class: most between words
        const std::size_t place = at;
        const unsigned char classes = classes_of(text[at++]);
        std::size_t word = 0;
        if ((classes & event_bit) == 0) {
            if ((classes & identifier_bit) == 0)
                continue;
            while ((classes_of(text[at]) & identifier_bit) != 0)
                ++at;
            if ((classes & key_start_bit) == 0)
                continue;
            word = at - place;
        }
        if (!act(place, word))
            return;
        if (at - asked >= block_size) {
            if (!go_on(at))
                return;
            asked = at;
        }
    }
}
#endif

}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec
