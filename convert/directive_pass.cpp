// Directives found as plain substrings of the line, before the comment.
#include "directive_pass.h"

#include "line_buffer.h"
#include "shared_state.h"

#include <cstring>

namespace {

// A folded comparison takes only the low seven bits, so 0xA3 matches "#" too.
constexpr int high_bit_hash = 0x80 | '#';

// The first byte at or after from, before end, that can begin a key.
const char* next_key_start(const char* from, const char* end, bool exact)
{
    const auto length = static_cast<std::size_t>(end - from);
    const auto* hash = static_cast<const char*>(std::memchr(from, '#', length));
    if (exact)
        return hash;
    const auto* twin = static_cast<const char*>(std::memchr(from, high_bit_hash, length));
    if (hash == nullptr || (twin != nullptr && twin < hash))
        return twin;
    return hash;
}

}  // namespace

// Every key begins with "#" and holds no other, and every replacement keeps
// the length and holds no "#" or ";": so the matches of different pairs
// never overlap, the first ";" stays where it is, and trying the pairs in
// table order at each "#" gives what a scan of the whole line for each pair
// in turn would give.
void substitute_directives()
{
    const bool exact = case_sensitive != 0;
    const auto length = static_cast<long>(std::strlen(line_buffer));
    const char* const line_end = line_buffer + length;
    const char* start = next_key_start(line_buffer, line_end, exact);
    if (start == nullptr)
        return;
    const auto* const semicolon =
        static_cast<const char*>(std::memchr(line_buffer, ';', static_cast<std::size_t>(length)));
    const char* const end = semicolon != nullptr ? semicolon : line_end;
    for (; start != nullptr && start < end; start = next_key_start(start + 1, end, exact)) {
        const long i = start - line_buffer;
        for (const substitution* pair = directive_table; pair->key != nullptr; ++pair) {
            const auto key_length = static_cast<long>(std::strlen(pair->key));
            // A key counts only when at least one character follows it.
            if (i < length - key_length &&
                match_prefix(line_buffer + i, pair->key, exact, static_cast<std::size_t>(key_length))) {
                splice_text(line_buffer + i, static_cast<std::size_t>(key_length), pair->replacement);
                break;
            }
        }
    }
}
