// Which build of the passes runs on this processor: the variant built for
// AVX2, where the build made it and the processor has AVX2, BMI1, BMI2 and
// POPCNT (which the compiler takes with AVX2); the baseline otherwise. Built
// for the baseline, as it runs on every processor.
#include "lines.h"
#include "vector.h"

#ifdef QCONV_AVX2_VARIANT
namespace vec {

// The passes as lines.cpp defines them when built for AVX2.
inline namespace avx2 {
block_end convert_block(const line_source& source, char* work, char* out);
}  // namespace avx2

// Whether this processor runs the variant: it has AVX2, and BMI1 and BMI2
// for the bits, read once as the program starts. The features are read
// first, as they may not be yet at start.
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

block_end convert_block(const line_source& source, char* work, char* out)
{
#ifdef QCONV_AVX2_VARIANT
    // One register holds a block, and three-operand instructions need no
    // copies: a third of the instructions of SSE2.
    if (vec::runs_avx2)
        return vec::avx2::convert_block(source, work, out);
#endif
    return vec::QCONV_VECTOR_UNIT::convert_block(source, work, out);
}
