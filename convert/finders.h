// Where a pass must look: a finder steps through the bytes of a text for
// which a byte class holds. With a vector unit it tests 64 bytes at a time
// by the class's block form (byte_classes.h); without one, a byte at a time
// by the class's table, or by the C library's memchr where the class holds
// one byte.
#pragma once

#include "byte_classes.h"
#include "vector.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vec {
inline namespace QCONV_VECTOR_UNIT {

#ifndef QCONV_NO_VECTOR_UNIT
// Steps through the bytes of text[from, end) for which the class holds,
// from left to right, testing 64 bytes at a time: most windows hold few of
// them, each a step from one set bit to the next. It reads up to 64 bytes
// past end, and finds there what the class finds: the text is followed by
// 64 bytes that the class does not hold, or that end it where they begin.
template <byte_class Holds>
class finder {
public:
    finder(const char* text, std::size_t from, std::size_t end)
        : text_(text), base_(from), end_(end), bits_(window(from))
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
    // The bytes of the window at `at` for which the class holds.
    std::uint64_t window(std::size_t at) const
    {
        return bits(test_.in(load(text_ + at)), test_.in(load(text_ + at + width)));
    }

    const class_test<Holds> test_;
    const char* text_;
    std::size_t base_;
    std::size_t end_;
    std::uint64_t bits_;
};
#else
// The same steps a byte at a time, with the bytes past end as above.
template <byte_class Holds>
class finder {
public:
    finder(const char* text, std::size_t from, std::size_t end) : text_(text), at_(from), end_(end) {}

    std::size_t next()
    {
        if constexpr (constexpr int only = derive_ranges(Holds).only_byte(); only >= 0) {
            const void* found = at_ < end_ ? std::memchr(text_ + at_, only, end_ - at_) : nullptr;
            at_ = found == nullptr ? end_ : static_cast<std::size_t>(static_cast<const char*>(found) - text_);
        } else {
            while (at_ < end_ && !in_table<Holds>(text_[at_]))
                ++at_;
        }
        return at_ < end_ ? at_++ : end_;
    }

private:
    const char* text_;
    std::size_t at_;
    std::size_t end_;
};
#endif

}  // namespace QCONV_VECTOR_UNIT
}  // namespace vec
