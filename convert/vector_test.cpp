// The vector unit's operations against what they mean byte by byte, for
// every byte value at every place of a block; and the unit the build runs.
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

// The bits of a block of 32 bytes whose bytes hold where test holds.
template <typename Test>
std::uint32_t bits_where(const unsigned char* bytes, Test test)
{
    std::uint32_t result = 0;
    for (std::size_t i = 0; i < vec::width; ++i)
        result |= static_cast<std::uint32_t>(test(bytes[i])) << i;
    return result;
}

// Every operation of the unit on a block loaded from bytes, against its test
// byte by byte.
void expect_the_bits_of_each_test(const unsigned char* bytes, const std::string& where)
{
    const vec::block block = vec::load(reinterpret_cast<const char*>(bytes));
    const auto equal_80 = vec::equal<0x80>(block);
    const auto letter = vec::in_range<'a', 'z'>(block);
    const auto digit = vec::in_range<'0', '9'>(block);
    const auto high = vec::in_range<0x80, 0xFF>(block);
    EXPECT_EQ(vec::bits(vec::equal<0x00>(block)), bits_where(bytes, [](unsigned char b) { return b == 0; })) << where;
    EXPECT_EQ(vec::bits(equal_80), bits_where(bytes, [](unsigned char b) { return b == 0x80; })) << where;
    EXPECT_EQ(vec::bits(vec::equal<0xFF>(block)), bits_where(bytes, [](unsigned char b) { return b == 0xFF; }))
        << where;
    EXPECT_EQ(vec::bits(letter), bits_where(bytes, [](unsigned char b) { return b >= 'a' && b <= 'z'; })) << where;
    EXPECT_EQ(vec::bits(digit), bits_where(bytes, [](unsigned char b) { return b >= '0' && b <= '9'; })) << where;
    EXPECT_EQ(vec::bits(high), bits_where(bytes, [](unsigned char b) { return b >= 0x80; })) << where;
    EXPECT_EQ(vec::bits(vec::in_range<0x00, 0x7F>(block)), bits_where(bytes, [](unsigned char b) { return b < 0x80; }))
        << where;
    EXPECT_EQ(vec::bits(letter | digit), vec::bits(letter) | vec::bits(digit)) << where;
    EXPECT_EQ(vec::bits(high & equal_80), vec::bits(equal_80)) << where;
    EXPECT_EQ(vec::bits(vec::equal<0x25>(block & vec::splat<0x7F>())),
              bits_where(bytes, [](unsigned char b) { return (b & 0x7F) == 0x25; }))
        << where;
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
                window[offset + i] = static_cast<unsigned char>(value + 37 * i);
            expect_the_bits_of_each_test(window + offset, where + ", 32 different bytes");
            for (const unsigned char neighbour : neighbours) {
                std::memset(window, neighbour, sizeof window);
                window[offset + static_cast<std::size_t>(value) % vec::width] = static_cast<unsigned char>(value);
                expect_the_bits_of_each_test(window + offset, where + " among " + std::to_string(neighbour));
            }
        }
    }
}

}  // namespace
