// Counting a constant's text, out of the walk's way: few constants hold
// words that may be keywords and are long enough to need it.
#include "hex_constants.h"

std::size_t converted_length(const char* text, const text_marks& marks, std::size_t from, std::size_t to,
                             case_mode mode)
{
    std::size_t length = to - from;
    std::uint64_t words =
        bits_at(marks.key_start, from) & bits_below(length) & bits_before_first(bits_at(marks.code_end, from));
    for (; words != 0; words &= words - 1) {
        const std::size_t word = from + static_cast<std::size_t>(std::countr_zero(words));
        if (const keyword* found = find_keyword(text + word, word_length(marks, word), mode))
            length = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(length) + found->growth);
    }
    return length;
}
