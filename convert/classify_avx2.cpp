// The classifier built for AVX2; classify.cpp calls it where the processor
// has AVX2. Built with -mavx2: what it defines is in the vec::avx2
// namespace, or takes vec::avx2 types, so that no baseline code is replaced
// by its AVX2 build.
#include "classify_blocks.h"

#ifndef QCONV_VECTOR_AVX2
#error "classify_avx2.cpp is built with AVX2"
#endif

namespace vec {
inline namespace avx2 {

void classify_variant(const char* text, std::size_t from, std::size_t count, text_marks& marks)
{
    classify_blocks(text, from, count, marks);
}

}  // namespace avx2
}  // namespace vec
