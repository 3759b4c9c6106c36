// The conversion of the line shapes that fill include files, many of a kind
// in a row, as the converter meets them in a block.
#include "convert/converter.h"
#include "fuzz/string_conversion.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Keeps a running count of the converted bytes and drops the bytes themselves, so storing the
// output adds nothing to the measured time.
class counting_sink final : public byte_sink {
public:
    void write(const char*, std::size_t size) override { written += size; }
    std::size_t written = 0;
};

void convert(benchmark::State& state, const char* line)
{
    constexpr int lines = 1000;
    std::string block;
    // "A EQU H'1F'" has 11 characters, 12 with its line feed, so its block is 12,000 bytes.
    for (int i = 0; i < lines; ++i)
        block += std::string(line) + "\n";
    // Static, so one converter serves all the captures below and its construction stays outside
    // the timed loop.
    static const auto conversion = std::make_unique<converter>();
    counting_sink sink;
    for (auto _ : state) {
        // Each iteration converts the block as a whole text, from start to finish.
        conversion->start(case_mode::folded, sink);
        convert_bytes(*conversion, block);
        conversion->finish();
    }
    benchmark::DoNotOptimize(sink.written);
    // Throughput counts the input bytes, not what the sink received.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(block.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * lines);
}

}  // namespace

BENCHMARK_CAPTURE(convert, equate, "STATUS_RP0        EQU H'0003'");
BENCHMARK_CAPTURE(convert, short_equate, "A EQU H'1F'");
BENCHMARK_CAPTURE(convert, equate_with_comment, "RP0          EQU  H'0005'          ; bank select bits");
BENCHMARK_CAPTURE(convert, comment, "; This file declares the register files, the bits of the special registers");
BENCHMARK_CAPTURE(convert, directive, "        IFNDEF __QX18");
BENCHMARK_CAPTURE(convert, define, "#define BANK1   bsf STATUS, RP0");
BENCHMARK_CAPTURE(convert, badram, "        __BADRAM H'07'-H'09', H'87'-H'89'   ; unimplemented - no RAM here");
// Leaves 1,000 bare line feeds, so the cost per line dominates.
BENCHMARK_CAPTURE(convert, empty, "");
