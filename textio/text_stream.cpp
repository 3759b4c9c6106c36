// Buffered reading and writing with the text-stream rules.
#include "text_stream.h"

#include "file_system.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__) && !defined(QCONV_PORTABLE)
#define QCONV_SSE2 1
#include <emmintrin.h>
#endif

text_stream text_standard_output;
text_stream text_standard_error;

namespace {

constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char end_of_text = 0x1A;  // reads as the end of the input

// Bytes that end a run of plain copying in the line read.
[[maybe_unused]] constexpr std::array<bool, 256> stops_copy = [] {
    std::array<bool, 256> table{};
    table[carriage_return] = true;
    table[line_feed] = true;
    table[end_of_text] = true;
    return table;
}();

void attach(text_stream& stream, int fd, bool writing);
std::size_t plain_bytes(const unsigned char* run, std::size_t span);
bool refill(text_stream& stream);
int next_byte(text_stream& stream);
bool put_bytes(text_stream& stream, const char* data, std::size_t len);

}  // namespace

void text_init_standard_streams()
{
    sys_binary_standard_streams();
    attach(text_standard_output, 1, true);
    attach(text_standard_error, 2, true);
}

bool text_open_input(text_stream& stream, const char* name)
{
    const int fd = sys_open_read(name);
    if (fd < 0)
        return false;
    attach(stream, fd, false);
    return true;
}

void text_attach_input(text_stream& stream, int fd)
{
    attach(stream, fd, false);
}

void text_attach_output(text_stream& stream, int fd)
{
    attach(stream, fd, true);
}

bool text_open_output(text_stream& stream, const char* name)
{
    const int fd = sys_open_write(name);
    if (fd < 0)
        return false;
    attach(stream, fd, true);
    return true;
}

bool text_same_file(const text_stream& stream, const char* name)
{
    return stream.fd >= 0 && sys_same_file(stream.fd, name);
}

std::size_t text_read_line(text_stream& stream, char* text, std::size_t limit)
{
    const std::size_t room = limit - 1;
    std::size_t stored = 0;
    stream.stored_cr = false;
    while (stored < room) {
        if (stream.next == stream.filled && !refill(stream))
            break;
        const unsigned char* run = stream.buffer + stream.next;
        const std::size_t span = std::min(stream.filled - stream.next, room - stored);
        const std::size_t plain = plain_bytes(run, span);
        std::memcpy(text + stored, run, plain);
        stored += plain;
        stream.next += plain;
        if (plain == span)
            continue;

        int c = stream.buffer[stream.next++];
        if (c == carriage_return) {
            // The byte after a CR takes its place, untested for another CR.
            c = stream.next < stream.filled ? stream.buffer[stream.next++] : next_byte(stream);
            if (c < 0)
                break;
            stream.stored_cr = stream.stored_cr || c == carriage_return;
        }
        if (c == end_of_text)
            break;
        text[stored++] = static_cast<char>(c);
        if (c == line_feed)
            break;
    }
    text[stored] = '\0';
    return stored;
}

bool text_write(text_stream& stream, const char* data, std::size_t len)
{
    while (len > 0) {
        const auto* lf = static_cast<const char*>(std::memchr(data, '\n', len));
        const std::size_t plain = lf != nullptr ? static_cast<std::size_t>(lf - data) : len;
        put_bytes(stream, data, plain);
        if (lf == nullptr)
            break;
        put_bytes(stream, "\r\n", 2);
        data += plain + 1;
        len -= plain + 1;
    }
    return !stream.failed;
}

bool text_write_line(text_stream& stream, const char* data, std::size_t len)
{
    // A line without a LF that fits the buffer goes in with one copy.
    if (stream.filled + len + 2 <= text_buffer_size && std::memchr(data, '\n', len) == nullptr) {
        unsigned char* const to = stream.buffer + stream.filled;
        std::memcpy(to, data, len);
        to[len] = '\r';
        to[len + 1] = '\n';
        stream.filled += len + 2;
        return !stream.failed;
    }
    text_write(stream, data, len);
    return put_bytes(stream, "\r\n", 2);
}

bool text_flush(text_stream& stream)
{
    if (stream.writing && stream.filled > 0 && !stream.failed &&
        !sys_write_all(stream.fd, stream.buffer, stream.filled))
        stream.failed = true;
    if (stream.writing)
        stream.filled = 0;
    return !stream.failed;
}

bool text_close(text_stream& stream)
{
    text_flush(stream);
    if (stream.fd >= 0 && !sys_close(stream.fd) && stream.writing)
        stream.failed = true;
    stream.fd = -1;
    return !stream.failed;
}

namespace {

void attach(text_stream& stream, int fd, bool writing)
{
    stream.fd = fd;
    stream.writing = writing;
    stream.failed = false;
    stream.exhausted = false;
    stream.stored_cr = false;
    stream.next = 0;
    stream.filled = 0;
}

// How many bytes at run, at most span, hold no CR, LF or 0x1A.
std::size_t plain_bytes(const unsigned char* run, std::size_t span)
{
#ifdef QCONV_SSE2
    // Sixteen bytes at a time; the buffer's padding makes the last load safe.
    static_assert(text_buffer_padding >= 16);
    const __m128i cr = _mm_set1_epi8(static_cast<char>(carriage_return));
    const __m128i lf = _mm_set1_epi8(static_cast<char>(line_feed));
    const __m128i eot = _mm_set1_epi8(static_cast<char>(end_of_text));
    for (std::size_t at = 0; at < span; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + at));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                                          _mm_cmpeq_epi8(bytes, eot));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0)
            return std::min(span, at + static_cast<std::size_t>(__builtin_ctz(mask)));
    }
    return span;
#else
    std::size_t plain = 0;
    while (plain < span && !stops_copy[run[plain]])
        ++plain;
    return plain;
#endif
}

bool refill(text_stream& stream)
{
    if (stream.exhausted || stream.failed)
        return false;
    const long n = sys_read(stream.fd, stream.buffer, text_buffer_size);
    if (n <= 0) {
        if (n < 0)
            stream.failed = true;
        else
            stream.exhausted = true;
        return false;
    }
    stream.next = 0;
    stream.filled = static_cast<std::size_t>(n);
    return true;
}

// The next raw byte, or -1 at the end of the file or after a read error.
int next_byte(text_stream& stream)
{
    if (stream.next == stream.filled && !refill(stream))
        return -1;
    return stream.buffer[stream.next++];
}

bool put_bytes(text_stream& stream, const char* data, std::size_t len)
{
    if (stream.failed)
        return false;
    if (stream.filled + len > text_buffer_size) {
        if (!text_flush(stream))
            return false;
        if (len >= text_buffer_size) {
            if (!sys_write_all(stream.fd, data, len))
                stream.failed = true;
            return !stream.failed;
        }
    }
    std::memcpy(stream.buffer + stream.filled, data, len);
    stream.filled += len;
    return true;
}

}  // namespace
