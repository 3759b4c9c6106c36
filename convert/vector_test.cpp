// The unit the build runs, and the vector layer's operations against what
// they mean byte by byte, for every byte value at every place of a block.
#include "vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

TEST(VectorUnit, TheBuildRunsTheVectorUnitOfItsProcessor)
{
    // Told from the compiler's own definitions, not from vector.h's choice,
    // so that a wrong guard there, which falls back to plain loops
    // silently, fails here.
    const std::string unit = vec::unit_in_use();
#if defined(QCONV_PORTABLE)
    EXPECT_EQ(unit, "portable");
#elif defined(__x86_64__) || defined(_M_X64)
    EXPECT_TRUE(unit == "avx2" || unit == "sse2") << unit;
#elif defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    EXPECT_EQ(unit, "neon");
#else
    EXPECT_EQ(unit, "portable");
#endif
}

#ifndef QCONV_NO_VECTOR_UNIT
// The bits of a block whose bytes hold where test holds.
template <typename Test>
std::uint32_t bits_where(const unsigned char* bytes, Test test)
{
    std::uint32_t result = 0;
    for (std::size_t i = 0; i < vec::width; ++i)
        result |= static_cast<std::uint32_t>(test(bytes[i])) << i;
    return result;
}

// The bytes of a block as an array.
std::string bytes_of(const vec::block& block)
{
    std::string bytes(vec::width, '\0');
    vec::store(bytes.data(), block);
    return bytes;
}

// Every operation of the layer on a block loaded from bytes, against its
// test byte by byte.
void expect_the_bits_of_each_test(const unsigned char* bytes, const std::string& where)
{
    const vec::block block = vec::load(reinterpret_cast<const char*>(bytes));
    const auto equal_80 = vec::equal(block, vec::splat(0x80));
    // 'a' to 'z', and 0x80 to 0xFF, moved to begin at -128.
    const auto letter = vec::below_when_added(block, vec::splat(0x80 - 'a'), vec::splat(0x80 + 26));
    const auto high = vec::below_when_added(block, vec::splat(0), vec::splat(0));
    EXPECT_EQ(vec::bits(vec::equal(block, vec::splat(0))), bits_where(bytes, [](unsigned char b) { return b == 0; }))
        << where;
    EXPECT_EQ(vec::bits(equal_80), bits_where(bytes, [](unsigned char b) { return b == 0x80; })) << where;
    EXPECT_EQ(vec::bits(letter), bits_where(bytes, [](unsigned char b) { return b >= 'a' && b <= 'z'; })) << where;
    EXPECT_EQ(vec::bits(high), bits_where(bytes, [](unsigned char b) { return b >= 0x80; })) << where;
    EXPECT_EQ(vec::bits(letter | equal_80), vec::bits(letter) | vec::bits(equal_80)) << where;
    EXPECT_EQ(vec::bits(high & equal_80), vec::bits(equal_80)) << where;
    EXPECT_EQ(vec::bits(vec::share_a_bit(block, vec::splat(0x41))),
              bits_where(bytes, [](unsigned char b) { return (b & 0x41) != 0; }))
        << where;
    const std::string nibbles = bytes_of(vec::high_nibble(block));
    for (std::size_t i = 0; i < vec::width; ++i)
        EXPECT_EQ(static_cast<unsigned char>(nibbles[i]), bytes[i] >> 4) << where << ", byte " << i;
#ifdef QCONV_VECTOR_LOOKS_UP
    {
        char squares[vec::width];
        for (std::size_t i = 0; i < vec::width; ++i)
            squares[i] = static_cast<char>((i % 16) * (i % 16) + 1);
        const std::string looked_up = bytes_of(vec::look_up(vec::load(squares), vec::high_nibble(block)));
        for (std::size_t i = 0; i < vec::width; ++i)
            EXPECT_EQ(looked_up[i], squares[bytes[i] >> 4]) << where << ", byte " << i;
    }
#endif
}

TEST(VectorUnit, EveryOperationGivesTheBitsOfItsByteTest)
{
    // Loaded from every offset of a window, aligned or not: blocks of 32
    // different bytes, in which every byte value comes at every place, and
    // blocks with one byte among others that all pass or all fail a test.
    const unsigned char neighbours[] = {0x00, 'a', '5', 0x7F, 0x80, 0xFF};
    alignas(64) unsigned char window[2 * vec::width];
    for (std::size_t offset = 0; offset < vec::width; ++offset) {
        for (int value = 0; value < 256; ++value) {
            const std::string where = "value " + std::to_string(value) + " at offset " + std::to_string(offset);
            for (std::size_t i = 0; i < vec::width; ++i)
                window[offset + i] = static_cast<unsigned char>(static_cast<std::size_t>(value) + 37 * i);
            expect_the_bits_of_each_test(window + offset, where + ", 32 different bytes");
            for (const unsigned char neighbour : neighbours) {
                std::memset(window, neighbour, sizeof window);
                window[offset + static_cast<std::size_t>(value) % vec::width] = static_cast<unsigned char>(value);
                expect_the_bits_of_each_test(window + offset, where + " among " + std::to_string(neighbour));
            }
        }
    }
}
#endif

}  // namespace
