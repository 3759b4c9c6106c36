// Hexadecimal constants H'digits' become 0xdigits, anywhere in the line.
#include "hex_constant_pass.h"

#include "line_buffer.h"

#include <bit>
#include <cstdint>

namespace {

constexpr std::size_t farthest_quote = 10;  // from the H: H'12345678' holds eight digits

// Whether the quote at (in the line as it is now) follows an H, and the
// quote distance characters after it is near enough to close a constant.
bool opens_constant(const char* at, std::size_t distance)
{
    return at != line_buffer && at[-1] == 'H' && distance + 1 <= farthest_quote;
}

// Rewrites the constant whose opening quote is at and whose closing quote
// stands distance characters after it, in a line of length characters:
// the closing quote goes, and H' becomes 0x, which keeps the length.
void rewrite_constant(char* at, std::size_t distance, std::size_t length)
{
    char* const closing = at + distance;
    shift_line_left(closing, length - static_cast<std::size_t>(closing - line_buffer));
    at[-1] = '0';
    at[0] = 'x';
}

}  // namespace

// A constant starts only where a quote follows the H, and it ends at the
// next quote: so the scan goes from quote to quote. Each constant rewritten
// removes its closing quote, and the text behind it moves one to the left.
std::size_t convert_hex_constants(std::size_t length, const line_bitmap quotes, std::size_t quote_end, long shift)
{
    if (length <= 2)
        return length;
    if (quote_end <= 64) {
        // The usual line: all its quotes in one word, taken lowest first.
        std::uint64_t bits = quotes[0] & ((quote_end == 64 ? 0 : std::uint64_t{1} << quote_end) - 1);
        while (bits != 0) {
            const auto quote = static_cast<std::size_t>(std::countr_zero(bits));
            bits &= bits - 1;
            if (bits == 0)
                break;
            const auto distance = static_cast<std::size_t>(std::countr_zero(bits)) - quote;
            char* const at = line_buffer + static_cast<long>(quote) + shift;
            if (!opens_constant(at, distance))
                continue;
            bits &= bits - 1;
            rewrite_constant(at, distance, length--);
            --shift;
        }
        return length;
    }
    std::size_t quote = next_set(quotes, 0, quote_end);
    while (quote < quote_end) {
        const std::size_t closing = next_set(quotes, quote + 1, quote_end);
        char* const at = line_buffer + static_cast<long>(quote) + shift;
        if (closing == quote_end || !opens_constant(at, closing - quote)) {
            quote = closing;
            continue;
        }
        rewrite_constant(at, closing - quote, length--);
        --shift;
        quote = next_set(quotes, closing + 1, quote_end);
    }
    return length;
}
