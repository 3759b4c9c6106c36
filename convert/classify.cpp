// The classifier: every rule's vector form, applied to each block of 32
// bytes of text. Built once for each vector unit that the program carries
// (see vector_unit.cpp).
#include "classify.h"

#include "directives.h"
#include "hex_constants.h"
#include "keywords.h"
#include "lexical.h"
#include "reading_rules.h"
#include "vector.h"

namespace vec {
inline namespace QCONV_VECTOR_UNIT {

namespace {

// The 32 bits of the block at byte at (a multiple of 32) in their place.
void put_bits(std::uint8_t* bits, std::size_t at, std::uint32_t block_bits)
{
    static_assert(width == 32, "vector unit: a block is 32 bytes, whose bits are one 32-bit number");
    if constexpr (std::endian::native == std::endian::big)
        block_bits = __builtin_bswap32(block_bits);
    std::memcpy(bits + at / 8, &block_bits, sizeof block_bits);
}

}  // namespace

void classify(const char* text, std::size_t from, std::size_t count, text_marks& marks)
{
    // Two runs over the blocks: each run's constants fit the registers,
    // which those of both together would not.
    for (std::size_t at = from; at < count; at += width) {
        const block bytes = load(text + at);
        const block seven = seven_bits(bytes);
        put_bits(marks.text_stop, at, bits(text_stops(bytes)));
        put_bits(marks.code_end, at, bits(code_ends(seven)));
        put_bits(marks.special, at, bits(quote_bytes(bytes) | directive_start_bytes(seven)));
    }
    // Whether the byte before the block is an identifier character.
    std::uint32_t identifier_before = from > 0 ? (marks.identifier[(from - 1) / 8] >> ((from - 1) % 8)) & 1 : 0;
    for (std::size_t at = from; at < count; at += width) {
        const block seven = seven_bits(load(text + at));
        const std::uint32_t identifier = bits(identifier_chars(seven));
        put_bits(marks.identifier, at, identifier);
        // A word begins where no identifier character stands before it.
        put_bits(marks.key_start, at, bits(key_letter_bytes(seven)) & ~((identifier << 1) | identifier_before));
        identifier_before = identifier >> 31;
    }
}

}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec
