// Hexadecimal constants H'digits' become 0xdigits, anywhere in the line.
#include "hex_constant_pass.h"

#include "line_buffer.h"

#include <cstring>

namespace {
constexpr long nearest_quote = 2;    // H'' holds no digits
constexpr long farthest_quote = 10;  // H'12345678' holds eight
}  // namespace

void convert_hex_constants()
{
    // Most lines hold no quote: one search up to the NUL tells, and the
    // quote it finds is the first the scan below would look at.
    const char* quote = std::strchr(line_buffer, '\'');
    if (quote == nullptr)
        return;
    // Each conversion shortens the line by one: the bound follows it.
    auto length = static_cast<long>(quote - line_buffer) + static_cast<long>(std::strlen(quote));
    // A constant starts at i only where a quote stands at i + 1: go from quote to quote.
    for (long i = 0; i < length - 2; ++i) {
        if (quote == nullptr || quote < line_buffer + i + 1)
            quote = static_cast<const char*>(
                std::memchr(line_buffer + i + 1, '\'', static_cast<std::size_t>(length - 2 - i)));
        if (quote == nullptr || quote > line_buffer + length - 2)
            break;
        i = quote - 1 - line_buffer;
        quote = nullptr;
        if (!match_prefix(line_buffer + i, "H'", true, 2))
            continue;
        for (long offset = nearest_quote; offset <= farthest_quote; ++offset) {
            char* const closing = line_buffer + i + offset;
            if (*closing == '\0')
                break;
            if (*closing == '\'') {
                std::memmove(closing, closing + 1, static_cast<std::size_t>(length - (i + offset)));
                splice_text(line_buffer + i, 2, "0x");
                --length;
                break;
            }
        }
    }
}
