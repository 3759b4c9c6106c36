// The current line and the scanner and text tools that the passes use on it.
#pragma once

#include "char_tables.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__) && !defined(QCONV_PORTABLE)
#include <emmintrin.h>
#endif

// A read stores at most 65,535 bytes, the LF among them: a longer line
// arrives in pieces of that size.
inline constexpr std::size_t line_read_limit = 65536;
// A replacement is at most one character longer than its word, and words
// stand at least one character apart: a piece grows by a third at most.
inline constexpr std::size_t longest_converted_piece = (line_read_limit - 1) * 4 / 3 + 1;
inline constexpr std::size_t line_buffer_size = (longest_converted_piece + 1 + 63) / 64 * 64;
inline constexpr std::size_t word_buffer_size = 80;  // an identifier keeps at most 79

extern char line_buffer[line_buffer_size];  // aligned to 16 bytes
extern char* line_cursor;

// Reads the next piece of input_file into line_buffer without its line end.
// False at the end of the input or after a read error. ends_line is false
// when the piece filled its read before the line's end: the line goes on in
// the next piece, and no line end is written after this one.
bool read_line(bool& ends_line);

// Removes every CR and LF from text, wherever they stand.
void strip_line_end(char* text);

// Whether the last get_char stepped forward; get_char's value cannot tell,
// since a byte 0x80 is stepped over and still reads as 0.
inline bool line_cursor_advanced = false;

// The seven-bit value of the byte at the cursor, 0 at the end of the line.
// Steps over any byte but NUL, and remembers whether it did.
inline int get_char()
{
    const auto byte = static_cast<unsigned char>(*line_cursor);
    line_cursor_advanced = byte != 0;
    line_cursor += line_cursor_advanced ? 1 : 0;
    return byte & 0x7F;
}

// Takes back the step of the last get_char, if it made one.
inline void unget_char()
{
    if (line_cursor_advanced && line_cursor > line_buffer)
        --line_cursor;
    line_cursor_advanced = false;
}

// Collects into word (word_buffer_size bytes) the identifier that begins with
// first, leaving the cursor just after it. Long identifiers are cut to 79.
void scan_identifier(int first, char* word);

// Equal characters: exact compares bytes, otherwise folded seven-bit values.
constexpr bool same_char(char a, char b, bool exact)
{
    return exact ? a == b : fold_char(a) == fold_char(b);
}

// Equal strings, compared over the first string and its NUL.
constexpr bool match_word(const char* first, const char* second, bool exact)
{
    for (std::size_t i = 0;; ++i) {
        if (!same_char(first[i], second[i], exact))
            return false;
        if (first[i] == '\0')
            return true;
    }
}

// The first n characters equal, compared as by match_word.
constexpr bool match_prefix(const char* first, const char* second, bool exact, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!same_char(first[i], second[i], exact))
            return false;
    return true;
}

// Replaces length characters at position in line_buffer by replacement.
void splice_text(char* position, std::size_t length, const char* replacement);

// splice_text for a caller that knows the lengths: tail_length characters
// follow the replaced stretch up to the line's NUL, and the result must fit.
void splice_measured(char* position, std::size_t length, const char* replacement, std::size_t replacement_length,
                     std::size_t tail_length);

// memmove within line_buffer, for the short moves of a splice and of a
// constant's closing quote, sixteen bytes at a time. The usual rest of a
// line, up to 32 bytes, is loaded whole before any of it is stored; a longer
// one moves block by block in the direction that reads every byte before it
// is written over. Up to 15 bytes past the count may be copied too; they lie
// past the line's NUL, which is moved with the text.
inline void move_in_line(char* to, const char* from, std::size_t count)
{
#if defined(__SSE2__) && !defined(QCONV_PORTABLE)
    constexpr std::size_t block = 16;
    const auto load = [from](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)); };
    const auto store = [to](std::size_t at, __m128i bytes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), bytes);
    };
    const char* const farther = to > from ? to : from;
    if (count <= 2 * block && farther + 2 * block <= line_buffer + line_buffer_size) {
        const __m128i first = load(0);
        const __m128i second = load(block);
        store(0, first);
        store(block, second);
        return;
    }
    const std::size_t span = (count + block - 1) & ~(block - 1);
    if (farther + span <= line_buffer + line_buffer_size) {
        if (to < from) {
            for (std::size_t at = 0; at < span; at += block)
                store(at, load(at));
        } else {
            for (std::size_t at = span; at > 0; at -= block)
                store(at - block, load(at - block));
        }
        return;
    }
#endif
    std::memmove(to, from, count);
}

// Removes the byte at position: the count bytes after it, the NUL among
// them, move one to the left.
inline void shift_line_left(char* position, std::size_t count)
{
    move_in_line(position, position + 1, count);
}
