// Which build of the two stages runs on this processor: the variant built
// for AVX2, where the build made it and the processor has AVX2, BMI1, BMI2
// and POPCNT (which the compiler takes with AVX2); the baseline otherwise. Built for the baseline, as it runs on every
// processor.
#include "classify.h"
#include "convert_lines.h"
#include "vector.h"

#ifdef QCONV_AVX2_VARIANT
namespace vec {

// The stages as classify.cpp and convert_lines.cpp define them when built
// for AVX2, each in the namespace of its vector unit.
inline namespace avx2 {
void classify(const char* text, std::size_t from, std::size_t count, text_marks& marks);
walk_end convert_lines(const line_source& source, std::size_t begin, std::size_t end, bool input_ended,
                       const output_space& out);
}  // namespace avx2

// The processor's features are read first, as they may not be yet at start.
const bool runs_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
           __builtin_cpu_supports("bmi2") != 0 && __builtin_cpu_supports("popcnt") != 0;
}();

}  // namespace vec
#endif

const char* vec::unit_in_use()
{
#ifdef QCONV_AVX2_VARIANT
    if (vec::runs_avx2)
        return "avx2";
#endif
    return vec::unit_name;
}

void classify(const char* text, std::size_t from, std::size_t count, text_marks& marks)
{
#ifdef QCONV_AVX2_VARIANT
    // One register holds a block, and three-operand instructions need no
    // copies: a third of the instructions of SSE2.
    if (vec::runs_avx2) {
        vec::avx2::classify(text, from, count, marks);
        return;
    }
#endif
    vec::QCONV_VECTOR_UNIT::classify(text, from, count, marks);
}

walk_end convert_lines(const line_source& source, std::size_t begin, std::size_t end, bool input_ended,
                       const output_space& out)
{
#ifdef QCONV_AVX2_VARIANT
    // BMI shifts by a register and clears the lowest set bit in one
    // instruction each, and AVX copies with three-operand moves.
    if (vec::runs_avx2)
        return vec::avx2::convert_lines(source, begin, end, input_ended, out);
#endif
    return vec::QCONV_VECTOR_UNIT::convert_lines(source, begin, end, input_ended, out);
}
