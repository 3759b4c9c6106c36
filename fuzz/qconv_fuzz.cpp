// Arbitrary bytes through the converter, held against the plain reference:
// the whole output must be the reference's, however the input is split into
// chunks.
//
// The first byte picks the case mode (bit 0), whether the input begins with
// a long run of filler (bit 1), that filler's byte (bit 2: "x", else a
// space) and the chunk sizes (the other bits seed them). With filler, the
// second byte is how far into the rest of the input the first read fills:
// piece_size bytes less that many are filler, so that a short input puts what it
// likes at the end of a full read. The rest is the input.
//
// It is converted three times: in chunks of pseudo-random sizes copied in
// with convert_bytes(); in chunks written into space(), as the program reads
// a file; and in one chunk.
#include "convert/converter.h"
#include "convert/reading_rules.h"
#include "reference_conversion.h"
#include "string_conversion.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <span>
#include <string>

namespace {

constexpr std::size_t read_size = piece_size;  // bytes one read stores at most

void check(bool holds)
{
    if (!holds)
        std::abort();
}

// Stops with where two outputs first differ and the bytes around it.
void check_same(const std::string& actual, const std::string& expected, const char* what)
{
    if (actual == expected)
        return;
    const auto at = static_cast<std::size_t>(
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first - actual.begin());
    const std::size_t from = at < 16 ? 0 : at - 16;
    const auto bytes_from = [from](const std::string& bytes) {
        std::string hex;
        for (std::size_t i = from; i < bytes.size() && i < from + 48; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            hex += ' ';
            hex += "0123456789abcdef"[byte >> 4];
            hex += "0123456789abcdef"[byte & 15];
        }
        return hex;
    };
    std::cerr << what << ": the output differs first at byte " << at << "; from byte " << from << ":\n"
              << "expected (" << expected.size() << " bytes):" << bytes_from(expected) << "\n"
              << "actual   (" << actual.size() << " bytes):" << bytes_from(actual) << "\n";
    std::abort();
}

// Chunk sizes from 1 to 70000, most of them small, so that chunk ends fall
// inside short lines; and some about as long as a read, so that the first of
// them ends near where a long first line is cut.
class chunk_sizes {
public:
    explicit chunk_sizes(unsigned seed) : state_(0x9E3779B97F4A7C15 * (seed + 1)) {}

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
            return read_size - 8 + r % 17;  // about as long as a read
        default:
            return 1 + r % 70000;
        }
    }

private:
    std::uint64_t state_;
};

// Converted with convert_bytes(), in chunks of the given sizes; whether the
// converter said that the input had ended before it finished, and after.
std::string in_chunks(std::span<const char> input, case_mode mode, unsigned seed, bool& ended_early, bool& ended)
{
    string_sink sink;
    converter& conversion = the_converter();
    conversion.start(mode, sink);
    chunk_sizes sizes(seed);
    while (!input.empty()) {
        const std::size_t size = std::min(sizes.next(), input.size());
        convert_bytes(conversion, input.first(size));
        input = input.subspan(size);
    }
    ended_early = conversion.ended();
    conversion.finish();
    ended = conversion.ended();
    return sink.bytes;
}

// Converted as the program reads a file: each chunk read into space(), and
// the read that finds the end of the file asking for space too.
std::string through_space(std::span<const char> input, case_mode mode, unsigned seed)
{
    string_sink sink;
    converter& conversion = the_converter();
    conversion.start(mode, sink);
    chunk_sizes sizes(seed + 0x10000);
    while (!conversion.ended()) {
        const std::span<char> room = conversion.space();
        check(room.size() >= converter::chunk_size);
        if (input.empty())
            break;
        const std::size_t size = std::min({sizes.next(), input.size(), room.size()});
        std::memcpy(room.data(), input.data(), size);
        conversion.convert(size);
        input = input.subspan(size);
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
    unsigned seed = data[0] >> 3;
    std::string input;
    std::size_t header = 1;
    if ((data[0] & 2) != 0 && size > 1) {
        const std::size_t rest_in_read = data[1];
        input.assign(read_size - rest_in_read, (data[0] & 4) != 0 ? 'x' : ' ');
        seed |= static_cast<unsigned>(rest_in_read) << 5;
        header = 2;
    }
    input.append(reinterpret_cast<const char*>(data + header), size - header);

    const reference_result expected = reference_output(input, exact);

    bool ended_early = false;
    bool ended = false;
    const std::string output = in_chunks(input, mode, seed, ended_early, ended);
    check_same(output, expected.output, "in chunks");
    // The input ends for good where a read meets a 0x1A first: the converter
    // says so by the time it has finished, and never before the input ends
    // but for a 0x1A.
    check(!expected.ended_by_end_of_text || ended);
    check(!ended_early || expected.ended_by_end_of_text);

    // A CR is written only as part of a line end.
    for (std::size_t at = output.find('\r'); at != std::string::npos; at = output.find('\r', at + 1))
        check(at + 1 < output.size() && output[at + 1] == '\n');

    check_same(through_space(input, mode, seed), output, "through space()");

    string_sink whole;
    converter& conversion = the_converter();
    conversion.start(mode, whole);
    convert_bytes(conversion, input);
    conversion.finish();
    check_same(whole.bytes, output, "in one chunk");
    return 0;
}
