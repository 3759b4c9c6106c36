// The conversion of one line, for the line shapes that fill include files.
#include "convert/identifier_pass.h"
#include "convert/line_buffer.h"
#include "convert/shared_state.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

void convert(benchmark::State& state, const char* line)
{
    const std::size_t length = std::strlen(line);
    for (auto _ : state) {
        std::memcpy(line_buffer, line, length + 1);
        convert_line();
        benchmark::DoNotOptimize(line_buffer);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

}  // namespace

BENCHMARK_CAPTURE(convert, equate, "STATUS                       EQU     H'0003'");
BENCHMARK_CAPTURE(convert, equate_with_comment, "RP0          EQU  H'0005'          ; bank select bits");
BENCHMARK_CAPTURE(convert, comment, "; This file declares the register files, the bits of the special registers");
BENCHMARK_CAPTURE(convert, directive, "        IFNDEF __QX18");
BENCHMARK_CAPTURE(convert, define, "#define BANK1   bsf STATUS, RP0");
BENCHMARK_CAPTURE(convert, badram, "        __BADRAM H'07'-H'09', H'87'-H'89'   ; unimplemented - no RAM here");
BENCHMARK_CAPTURE(convert, empty, "");
