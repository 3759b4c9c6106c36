// Arbitrary bytes through the converter, held against the plain reference:
// the whole output must be the reference's, however the input is split into
// blocks.
//
// The first byte picks the case mode (bit 0) and the block sizes (the other
// seven bits seed them); the rest is the input. It is converted three times:
// in blocks of pseudo-random sizes handed over with convert(bytes); in
// blocks written into space() with flushes between them, as the program
// reads a file; and in one block.
#include "convert/converter.h"
#include "reference_conversion.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>

namespace {

class string_sink final : public byte_sink {
public:
    void write(const char* data, std::size_t size) override { bytes.append(data, size); }
    std::string bytes;
};

// The converter is large: one for every run.
converter& the_converter()
{
    static const auto conversion = std::make_unique<converter>();
    return *conversion;
}

void check(bool holds)
{
    if (!holds)
        std::abort();
}

// Block sizes from 1 to 70000, most of them small: a boundary lands inside
// short lines as often as a block crosses a piece.
class block_sizes {
public:
    explicit block_sizes(unsigned seed) : state_(0x9E3779B97F4A7C15 * (seed + 1)) {}

    std::size_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        const std::uint64_t r = state_ >> 3;
        switch (state_ & 7) {
        case 0:
        case 1:
        case 2:
            return 1 + r % 8;
        case 3:
        case 4:
            return 1 + r % 300;
        case 5:
            return 1 + r % 5000;
        case 6:
            return 60000 + r % 10001;  // around a piece
        default:
            return 1 + r % 70000;
        }
    }

private:
    std::uint64_t state_;
};

// Converted with convert(bytes), in blocks of the given sizes.
std::string in_blocks(std::span<const char> input, case_mode mode, unsigned seed, bool& ended)
{
    string_sink sink;
    converter& conversion = the_converter();
    conversion.start(mode, sink);
    block_sizes sizes(seed);
    while (!input.empty()) {
        const std::size_t size = std::min(sizes.next(), input.size());
        conversion.convert(input.first(size));
        input = input.subspan(size);
    }
    ended = conversion.ended();
    conversion.finish();
    return sink.bytes;
}

// Converted as the program reads a file: each block read into space(),
// the converted lines flushed now and then.
std::string through_space(std::span<const char> input, case_mode mode, unsigned seed)
{
    string_sink sink;
    converter& conversion = the_converter();
    conversion.start(mode, sink);
    block_sizes sizes(seed + 128);
    while (!input.empty() && !conversion.ended()) {
        const std::span<char> room = conversion.space();
        check(room.size() >= converter::block_size);
        const std::size_t size = std::min({sizes.next(), input.size(), room.size()});
        std::memcpy(room.data(), input.data(), size);
        conversion.convert(size);
        input = input.subspan(size);
        if (size % 3 == 0)
            conversion.flush();
    }
    conversion.finish();
    return sink.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool exact = (data[0] & 1) != 0;
    const case_mode mode = exact ? case_mode::exact : case_mode::folded;
    const unsigned seed = data[0] >> 1;
    const std::span<const char> input(reinterpret_cast<const char*>(data + 1), size - 1);

    const reference_result expected = reference_output(std::string(input.begin(), input.end()), exact);

    bool ended = false;
    const std::string output = in_blocks(input, mode, seed, ended);
    check(output == expected.output);
    // The input has ended for good exactly where a read met a 0x1A first.
    check(ended == expected.ended_by_end_of_text);

    // A CR is written only as part of a line end.
    for (std::size_t at = output.find('\r'); at != std::string::npos; at = output.find('\r', at + 1))
        check(at + 1 < output.size() && output[at + 1] == '\n');

    check(through_space(input, mode, seed) == output);

    string_sink whole;
    converter& conversion = the_converter();
    conversion.start(mode, whole);
    conversion.convert(input);
    conversion.finish();
    check(whole.bytes == output);
    return 0;
}
