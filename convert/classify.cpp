// The classifier for the machine it runs on: AVX2 where the processor has
// it and the build made that variant (classify_avx2.cpp), the build's own
// vector unit otherwise.
#include "classify.h"

#include "classify_blocks.h"

#ifdef QCONV_AVX2_VARIANT
namespace vec {
inline namespace avx2 {
void classify_variant(const char* text, std::size_t from, std::size_t count, text_marks& marks);
}  // namespace avx2
}  // namespace vec
#endif

void classify(const char* text, std::size_t from, std::size_t count, text_marks& marks)
{
#ifdef QCONV_AVX2_VARIANT
    // One register holds a block, and three-operand instructions need no copies:
    // a third of the instructions of SSE2.
    if (vec::runs_avx2) {
        vec::avx2::classify_variant(text, from, count, marks);
        return;
    }
#endif
    vec::classify_blocks(text, from, count, marks);
}
