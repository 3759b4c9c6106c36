// Each byte class, the one predicate that a block and a byte are tested by:
// its form on a vector part against its form on a byte, for every byte
// value at every place of a part, and the bits of a block; on each unit the
// build carries, the AVX2 variant's among them; and the unit that the build
// runs. Built once more for AVX2 with QCONV_CLASSES_OF_UNIT alone, which
// holds no test and nothing from the C++ library, so that nothing of it is
// shared with the rest of the tests.
#include "directives.h"
#include "find.h"
#include "hex_constants.h"
#include "keywords.h"
#include "reading_rules.h"
#include "vector.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifndef QCONV_NO_VECTOR_UNIT
namespace vec {
inline namespace QCONV_VECTOR_UNIT {

// Where the class's form on a part differs from its form on a byte, as
// the byte value, or -1. The parts hold different bytes, each value comes
// at every place, and they are loaded from every offset.
template <class Class>
[[gnu::always_inline]] inline int first_byte_told_apart(Class holds)
{
    alignas(64) unsigned char window[2 * part_size];
    for (std::size_t offset = 0; offset < part_size; ++offset)
        for (unsigned value = 0; value < 256; ++value) {
            for (std::size_t i = 0; i < part_size; ++i)
                window[offset + i] = static_cast<unsigned char>(value + 37 * i);
            char answers[part_size];
            store(answers, (part)holds(load(reinterpret_cast<const char*>(window + offset))));
            for (std::size_t i = 0; i < part_size; ++i)
                if (answers[i] != (holds(window[offset + i]) ? '\xff' : '\0'))
                    return window[offset + i];
        }
    return -1;
}

// The first class (counted from 1) whose forms disagree, times 256, plus
// the byte; 0 when they agree, and the bits of a block are its bytes in
// the order of the text (class 8).
[[gnu::noinline]] int classes_disagree()
{
    const int told_apart[] = {
        first_byte_told_apart([](auto byte) { return is_identifier_char(byte); }),
        first_byte_told_apart([](auto byte) { return is_key_start(byte); }),
        first_byte_told_apart([](auto byte) { return ends_code(byte); }),
        first_byte_told_apart([](auto byte) { return is_directive_start(byte); }),
        first_byte_told_apart([](auto byte) { return is_constant_quote(byte); }),
        first_byte_told_apart([](auto byte) { return stops_text(byte); }),
        first_byte_told_apart([](auto byte) { return is_event(byte); }),
    };
    for (int i = 0; i < 7; ++i)
        if (told_apart[i] >= 0)
            return (i + 1) * 256 + told_apart[i];
    for (std::size_t place = 0; place < block_size; ++place) {
        alignas(64) char block[block_size];
        std::memset(block, 'x', sizeof block);
        block[place] = ';';
        mask parts_of_block[parts];
        for (std::size_t i = 0; i < parts; ++i)
            parts_of_block[i] = is(load(block + i * part_size), ';');
        if (bits(parts_of_block) != std::uint64_t{1} << place)
            return 8 * 256 + static_cast<int>(place);
    }
    return 0;
}

}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec
#endif

#ifndef QCONV_CLASSES_OF_UNIT
#include <gtest/gtest.h>

#ifdef QCONV_AVX2_VARIANT
namespace vec::avx2 {
int classes_disagree();
}  // namespace vec::avx2
#endif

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
TEST(ByteClasses, EachClassHoldsOnAPartWhereItHoldsOnAByte)
{
    // 256 times the class (1 identifier characters, 2 first letters of
    // keys, 3 ends of the code part, 4 directives' starts, 5 quotes, 6
    // stops, 7 events, 8 the bits of a block) and the byte or the place.
    EXPECT_EQ(vec::classes_disagree(), 0);
}
#endif

#ifdef QCONV_AVX2_VARIANT
TEST(ByteClasses, EachClassHoldsOnAnAvx2PartWhereItHoldsOnAByte)
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") == 0)
        GTEST_SKIP() << "this processor has no AVX2";
    EXPECT_EQ(vec::avx2::classes_disagree(), 0);
}
#endif

}  // namespace
#endif
