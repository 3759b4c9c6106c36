// Hexadecimal constants H'digits' become 0xdigits, anywhere in the line.
#include "hex_constant_pass.h"

#include "line_buffer.h"

#include <cstring>

namespace {
constexpr long nearest_quote = 2;   // H'' holds no digits
constexpr long farthest_quote = 10; // H'12345678' holds eight
}  // namespace

void convert_hex_constants()
{
    // Each conversion shortens the line by one: the bound follows it.
    auto length = static_cast<long>(std::strlen(line_buffer));
    for (long i = 0; i < length - 2; ++i) {
        if (!match_prefix(line_buffer + i, "H'", true, 2))
            continue;
        for (long offset = nearest_quote; offset <= farthest_quote; ++offset) {
            char* const quote = line_buffer + i + offset;
            if (*quote == '\0')
                break;
            if (*quote == '\'') {
                std::memmove(quote, quote + 1, std::strlen(quote + 1) + 1);
                splice_text(line_buffer + i, 2, "0x");
                --length;
                break;
            }
        }
    }
}
