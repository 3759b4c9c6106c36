// The line buffer, its cursor, and the scanner and text tools of the passes.
#include "line_buffer.h"

#include "char_tables.h"
#include "shared_state.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// A read copies sixteen bytes at a time and may write past its limit.
static_assert(line_read_limit + text_read_slack <= line_buffer_size);

alignas(16) char line_buffer[line_buffer_size];

namespace {
void copy_short(char* to, const char* from, std::size_t count);
}  // namespace
char* line_cursor = line_buffer;

bool read_line(bool& ends_line)
{
    const std::size_t stored = text_read_line(*input_file, line_buffer, line_read_limit);
    if (stored == 0 || input_file->failed)
        return false;
    ends_line = stored < line_read_limit - 1 || line_buffer[stored - 1] == '\n';
    // A read stores a LF only as its last byte, and a CR only as the second
    // of two; without a CR, dropping that LF is all the stripping there is.
    if (input_file->stored_cr)
        strip_line_end(line_buffer);
    else if (line_buffer[stored - 1] == '\n')
        line_buffer[stored - 1] = '\0';
    return true;
}

void strip_line_end(char* text)
{
    char* to = text;
    for (const char* from = text; *from != '\0'; ++from)
        if (*from != '\r' && *from != '\n')
            *to++ = *from;
    *to = '\0';
}

void scan_identifier(int first, char* word)
{
    // get_char and unget_char, followed on a local cursor: the identifier
    // ends at the first byte that is no identifier character, and that byte
    // is taken back (a NUL is never stepped over, so nothing to take back).
    std::size_t stored = 0;
    word[stored++] = static_cast<char>(first);
    const char* at = line_cursor;
    for (int c = static_cast<unsigned char>(*at) & 0x7F; is_identifier_char(c);
         c = static_cast<unsigned char>(*++at) & 0x7F)
        if (stored < word_buffer_size - 1)
            word[stored++] = static_cast<char>(c);
    line_cursor = const_cast<char*>(at);
    line_cursor_advanced = false;
    word[stored] = '\0';
}

void splice_text(char* position, std::size_t length, const char* replacement)
{
    std::size_t replacement_length = std::strlen(replacement);
    if (replacement_length == length) {
        std::memcpy(position, replacement, length);
        return;
    }
    // Keep within line_buffer whatever the caller asks; the passes never
    // come near its end, since a piece grows by a third at most.
    char* const last = line_buffer + line_buffer_size - 1;
    std::size_t tail_length = std::strlen(position + length);
    replacement_length = std::min(replacement_length, static_cast<std::size_t>(last - position));
    tail_length = std::min(tail_length, static_cast<std::size_t>(last - (position + replacement_length)));
    splice_measured(position, length, replacement, replacement_length, tail_length);
}

void splice_measured(char* position, std::size_t length, const char* replacement, std::size_t replacement_length,
                     std::size_t tail_length)
{
    if (replacement_length != length) {
        move_in_line(position + replacement_length, position + length, tail_length);
        position[replacement_length + tail_length] = '\0';
    }
    copy_short(position, replacement, replacement_length);
}

namespace {

// memcpy for the few bytes of a replacement, as at most two loads and two
// stores that may overlap, instead of a call.
template <typename Word>
void copy_two_words(char* to, const char* from, std::size_t count)
{
    Word first;
    Word last;
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&last, from + count - sizeof last, sizeof last);
    std::memcpy(to, &first, sizeof first);
    std::memcpy(to + count - sizeof last, &last, sizeof last);
}

void copy_short(char* to, const char* from, std::size_t count)
{
    if (count >= 8 && count <= 16)
        copy_two_words<std::uint64_t>(to, from, count);
    else if (count >= 4 && count < 8)
        copy_two_words<std::uint32_t>(to, from, count);
    else if (count >= 2 && count < 4)
        copy_two_words<std::uint16_t>(to, from, count);
    else
        std::memcpy(to, from, count);
}

}  // namespace
