// Hexadecimal constants H'digits' become 0xdigits, anywhere in the line.
#include "hex_constant_pass.h"

#include "line_buffer.h"

#include <bit>
#include <cstdint>

namespace {
constexpr std::size_t farthest_quote = 10;  // from the H: H'12345678' holds eight digits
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
            const auto closing = static_cast<std::size_t>(std::countr_zero(bits));
            char* const at = line_buffer + static_cast<long>(quote) + shift;
            if (at == line_buffer || at[-1] != 'H' || closing - quote + 1 > farthest_quote)
                continue;
            bits &= bits - 1;
            char* const closing_at = at + (closing - quote);
            shift_line_left(closing_at, length - static_cast<std::size_t>(closing_at - line_buffer));
            --length;
            --shift;
            at[-1] = '0';
            at[0] = 'x';
        }
        return length;
    }
    std::size_t quote = next_set(quotes, 0, quote_end);
    while (quote < quote_end) {
        const std::size_t closing = next_set(quotes, quote + 1, quote_end);
        char* const at = line_buffer + static_cast<long>(quote) + shift;
        if (at == line_buffer || at[-1] != 'H' || closing == quote_end || closing - quote + 1 > farthest_quote) {
            quote = closing;
            continue;
        }
        char* const closing_at = at + (closing - quote);
        shift_line_left(closing_at, length - static_cast<std::size_t>(closing_at - line_buffer));
        --length;
        --shift;
        // H' becomes 0x, which keeps the length.
        at[-1] = '0';
        at[0] = 'x';
        quote = next_set(quotes, closing + 1, quote_end);
    }
    return length;
}
