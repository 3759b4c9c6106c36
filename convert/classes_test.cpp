// Each byte class, the one predicate that a block and a byte are tested by:
// its form on a vector part against its form on a byte, for every byte
// value at every place of a part; and the unit that the build runs.
#include "directives.h"
#include "find.h"
#include "hex_constants.h"
#include "keywords.h"
#include "reading_rules.h"
#include "vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

TEST(ByteClasses, TheBuildTestsBlocksWithItsProcessorsVectorUnit)
{
    // The unit told from the compiler's own definitions, not from vector.h's
    // choice, so that a wrong guard there, which falls back to a byte at a
    // time silently, does not build here or fails.
#if defined(QCONV_PORTABLE)
    namespace unit = vec::portable;
#elif defined(__x86_64__) || defined(_M_X64)
    namespace unit = vec::sse2;  // the baseline, which every x86-64 processor runs
#elif defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    namespace unit = vec::neon;
#elif defined(__wasm_simd128__)
    namespace unit = vec::simd128;
#else
    namespace unit = vec::portable;
#endif
    EXPECT_EQ(&vec::copy, &unit::copy);
}

#ifndef QCONV_NO_VECTOR_UNIT
// Where a class holds in a part loaded from bytes, as a byte of 0 or 1 each.
template <class Class>
std::string on_part(const unsigned char* bytes, Class holds)
{
    char answers[vec::part_size];
    vec::store(answers, (vec::part)holds(vec::load(reinterpret_cast<const char*>(bytes))));
    std::string ones(vec::part_size, '\0');
    for (std::size_t i = 0; i < vec::part_size; ++i)
        ones[i] = static_cast<char>(answers[i] == '\xff' ? 1 : answers[i] == 0 ? 0 : 2);
    return ones;
}
template <class Class>
std::string on_bytes(const unsigned char* bytes, Class holds)
{
    std::string ones(vec::part_size, '\0');
    for (std::size_t i = 0; i < vec::part_size; ++i)
        ones[i] = static_cast<char>(holds(bytes[i]) ? 1 : 0);
    return ones;
}

TEST(ByteClasses, EachClassHoldsOnAPartWhereItHoldsOnAByte)
{
    const auto check = [](const char* name, auto holds) {
        // Parts of different bytes, in which every byte value comes at
        // every place, loaded from every offset.
        alignas(64) unsigned char window[2 * vec::part_size];
        for (std::size_t offset = 0; offset < vec::part_size; ++offset)
            for (unsigned value = 0; value < 256; ++value) {
                for (std::size_t i = 0; i < vec::part_size; ++i)
                    window[offset + i] = static_cast<unsigned char>(value + 37 * i);
                EXPECT_EQ(on_part(window + offset, holds), on_bytes(window + offset, holds))
                    << name << ", value " << value << " at offset " << offset;
            }
    };
    check("is_identifier_char", [](auto byte) { return is_identifier_char(byte); });
    check("is_key_start", [](auto byte) { return is_key_start(byte); });
    check("ends_code", [](auto byte) { return ends_code(byte); });
    check("is_directive_start", [](auto byte) { return is_directive_start(byte); });
    check("is_constant_quote", [](auto byte) { return is_constant_quote(byte); });
    check("stops_text", [](auto byte) { return stops_text(byte); });
    check("is_event", [](auto byte) { return is_event(byte); });
}

TEST(ByteClasses, TheBitsOfABlockAreItsBytesInTheOrderOfTheText)
{
    for (std::size_t place = 0; place < vec::block_size; ++place) {
        alignas(64) char block[vec::block_size];
        std::memset(block, 'x', sizeof block);
        block[place] = ';';
        vec::mask parts[vec::parts];
        for (std::size_t i = 0; i < vec::parts; ++i)
            parts[i] = is(vec::load(block + i * vec::part_size), ';');
        EXPECT_EQ(vec::bits(parts), std::uint64_t{1} << place) << "at " << place;
    }
}
#endif

}  // namespace
