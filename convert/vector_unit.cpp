// Which build of the walk runs on this processor: the variant built for
// AVX2, where the build made it and the processor has AVX2, BMI1, BMI2 and
// POPCNT (which the compiler takes with AVX2); the baseline otherwise. Built
// for the baseline, as it runs on every processor.
#include "walk.h"

#ifdef QCONV_AVX2_VARIANT
namespace vec {

// The walk as walk.cpp defines it when built for AVX2.
inline namespace avx2 {
walk_end walk_lines(const line_source& source, char* out);
}  // namespace avx2

namespace {

// Whether this processor runs the variant, read once as the program starts.
// The features are read first, as they may not be yet at start.
const bool runs_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
           __builtin_cpu_supports("bmi2") != 0 && __builtin_cpu_supports("popcnt") != 0;
}();

}  // namespace
}  // namespace vec
#endif

walk_end walk_lines(const line_source& source, char* out)
{
#ifdef QCONV_AVX2_VARIANT
    // One register holds 32 bytes, and three-operand instructions need no
    // copies.
    if (vec::runs_avx2)
        return vec::avx2::walk_lines(source, out);
#endif
    return vec::QCONV_VECTOR_UNIT::walk_lines(source, out);
}
