// Which code this processor runs: the variant built for AVX2, or the
// baseline. Built without -mavx2, as it runs on every processor.
#include "vector.h"

namespace vec {

// The processor's features are read first, as they may not be yet at start.
const bool runs_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
           __builtin_cpu_supports("bmi2") != 0;
}();

}  // namespace vec
