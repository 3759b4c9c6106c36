// Where a pass must look: small finders written once over the vector unit's
// blocks (vector.h), so that each unit, the plain-loop one included, builds
// them from its own primitives. A finder takes a test: an object that holds
// the constants it compares with, built once before the finder's loop, with
// the same test on a block, in(block), and on one byte, holds(byte), to
// which the tests hold the block form.
#pragma once

#include "vector.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace vec {
inline namespace QCONV_VECTOR_UNIT {

// For each test, the bytes of the block at text for which it holds: bit i
// for byte i.
template <class... Tests>
inline std::array<std::uint32_t, sizeof...(Tests)> classify(const char* text, const Tests&... tests)
{
    const block bytes = load(text);
    return {bits(tests.in(bytes))...};
}

// Steps through the bytes of text[from, end) for which Test holds, from
// left to right, testing 64 bytes at a time: most windows hold few of them,
// each a step from one set bit to the next. It reads up to 64 bytes past
// end, and finds there what the test finds: the text is followed by 64
// bytes for which the test does not hold, or that end it where they begin.
template <class Test>
class finder {
public:
    finder(const char* text, std::size_t from, std::size_t end)
        : test_(), text_(text), base_(from), end_(end), bits_(window(from))
    {
    }

    // The next such byte; end or more when there is none before end.
    std::size_t next()
    {
        while (bits_ == 0) {
            base_ += 2 * width;
            if (base_ >= end_)
                return end_;
            bits_ = window(base_);
        }
        const std::size_t at = base_ + static_cast<std::size_t>(std::countr_zero(bits_));
        bits_ &= bits_ - 1;
        return at;
    }

private:
    // The bytes of the window at `at` for which the test holds.
    std::uint64_t window(std::size_t at) const
    {
        return bits(test_.in(load(text_ + at))) | std::uint64_t{bits(test_.in(load(text_ + at + width)))} << width;
    }

    const Test test_;
    const char* text_;
    std::size_t base_;
    std::size_t end_;
    std::uint64_t bits_;
};

}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec
