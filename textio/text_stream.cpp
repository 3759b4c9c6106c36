// Buffered reading and writing with the text-stream rules.
#include "text_stream.h"

#include "file_system.h"

#include <algorithm>
#include <array>
#include <cstdint>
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
std::size_t copy_plain(char* to, const unsigned char* run, std::size_t span);
bool copy_without_line_feed(unsigned char* to, const char* data, std::size_t len);
bool refill(text_stream& stream);
int next_byte(text_stream& stream);
bool put_bytes(text_stream& stream, const char* data, std::size_t len);

}  // namespace

void text_init_standard_streams()
{
    sys_prepare_standard_streams();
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
    const int fd = sys_open_output(name);
    if (fd < 0)
        return false;
    attach(stream, fd, true);
    return true;
}

bool text_identity(const text_stream& stream, file_identity& identity, bool& regular)
{
    return stream.fd >= 0 && sys_identity(stream.fd, identity, regular);
}

bool text_identity_of_name(const char* name, file_identity& identity)
{
    return sys_identity_of_name(name, identity);
}

bool text_truncate(text_stream& stream)
{
    return stream.fd >= 0 && sys_truncate(stream.fd);
}

std::size_t text_read_line(text_stream& stream, char* text, std::size_t limit)
{
    // The stream's place is kept in locals: the stores into text could
    // otherwise alias it and force a reload at every step.
    const std::size_t room = limit - 1;
    const unsigned char* const buffer = stream.buffer;
    std::size_t next = stream.next;
    std::size_t filled = stream.filled;
    std::size_t stored = 0;
    bool stored_cr = false;
    const auto finish = [&] {
        stream.next = next;
        stream.stored_cr = stored_cr;
        text[stored] = '\0';
        return stored;
    };
    // Most lines lie whole in the buffer and end in LF or CR LF: one scan
    // finds the end and copies the line. Anything else goes on below.
    const std::size_t span = std::min(filled - next, room);
    const std::size_t plain = copy_plain(text, buffer + next, span);
    if (plain == room) {
        stored = plain;
        next += plain;
        return finish();
    }
    if (plain < span) {
        const int c = buffer[next + plain];
        if (c == end_of_text) {
            stored = plain;
            next += plain + 1;
            return finish();
        }
        if (c == line_feed ||
            (c == carriage_return && next + plain + 1 < filled && buffer[next + plain + 1] == line_feed)) {
            text[plain] = static_cast<char>(line_feed);
            stored = plain + 1;
            next += plain + (c == line_feed ? 1 : 2);
            return finish();
        }
    }
    stored = plain;
    next += plain;
    while (stored < room) {
        if (next == filled) {
            stream.next = next;
            if (!refill(stream))
                break;
            next = stream.next;
            filled = stream.filled;
        }
        const std::size_t span = std::min(filled - next, room - stored);
        const std::size_t plain = copy_plain(text + stored, buffer + next, span);
        stored += plain;
        next += plain;
        if (plain == span)
            continue;

        int c = buffer[next++];
        if (c == carriage_return) {
            // The byte after a CR takes its place, untested for another CR.
            if (next < filled) {
                c = buffer[next++];
            } else {
                stream.next = next;
                c = next_byte(stream);
                next = stream.next;
                filled = stream.filled;
                if (c < 0)
                    break;
            }
            stored_cr = stored_cr || c == carriage_return;
        }
        if (c == end_of_text)
            break;
        text[stored++] = static_cast<char>(c);
        if (c == line_feed)
            break;
    }
    return finish();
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
    const std::size_t filled = stream.filled;
    unsigned char* const to = stream.buffer + filled;
    if (filled + len + 2 <= text_buffer_size && copy_without_line_feed(to, data, len)) {
        to[len] = '\r';
        to[len + 1] = '\n';
        stream.filled = filled + len + 2;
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

// Copies the bytes at run, at most span, up to the first CR, LF or 0x1A,
// and returns how many it copied. The copy may write up to 15 bytes more.
std::size_t copy_plain(char* to, const unsigned char* run, std::size_t span)
{
#ifdef QCONV_SSE2
    // Sixteen bytes at a time; the buffer's padding makes the last load safe.
    static_assert(text_buffer_padding >= 16);
    const __m128i cr = _mm_set1_epi8(static_cast<char>(carriage_return));
    const __m128i lf = _mm_set1_epi8(static_cast<char>(line_feed));
    const __m128i eot = _mm_set1_epi8(static_cast<char>(end_of_text));
    for (std::size_t at = 0; at < span; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), bytes);
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                                          _mm_cmpeq_epi8(bytes, eot));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0)
            return std::min(span, at + static_cast<std::size_t>(__builtin_ctz(mask)));
    }
    return span;
#else
    std::size_t plain = 0;
    for (; plain < span && !stops_copy[run[plain]]; ++plain)
        to[plain] = static_cast<char>(run[plain]);
    return plain;
#endif
}

// Whether any byte of word is a LF.
template <typename Word>
constexpr bool holds_line_feed(Word word)
{
    constexpr Word ones = static_cast<Word>(~Word{0}) / 0xFF;
    const Word x = word ^ (ones * line_feed);
    return ((x - ones) & ~x & (ones * 0x80)) != 0;
}

// Copies len bytes, sizeof(Word) <= len <= 2 * sizeof(Word), as two words
// that may overlap; true when they hold no LF.
template <typename Word>
bool copy_two_words(unsigned char* to, const char* data, std::size_t len)
{
    Word first;
    Word last;
    std::memcpy(&first, data, sizeof first);
    std::memcpy(&last, data + len - sizeof last, sizeof last);
    std::memcpy(to, &first, sizeof first);
    std::memcpy(to + len - sizeof last, &last, sizeof last);
    return !holds_line_feed(first) && !holds_line_feed(last);
}

// Copies len bytes and tells whether they hold no LF. It reads and writes
// nothing past them.
bool copy_without_line_feed(unsigned char* to, const char* data, std::size_t len)
{
#ifdef QCONV_SSE2
    if (len >= 16) {
        const __m128i lf = _mm_set1_epi8(static_cast<char>(line_feed));
        __m128i hits = _mm_setzero_si128();
        std::size_t at = 0;
        for (; at + 16 <= len; at += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), bytes);
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, lf));
        }
        if (at < len) {  // the last sixteen, overlapping those before
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + len - 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + len - 16), bytes);
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, lf));
        }
        return _mm_movemask_epi8(hits) == 0;
    }
#endif
    if (len >= 8 && len <= 16)
        return copy_two_words<std::uint64_t>(to, data, len);
    if (len >= 4 && len < 8)
        return copy_two_words<std::uint32_t>(to, data, len);
    if (len < 4) {
        bool clean = true;
        for (std::size_t i = 0; i < len; ++i) {
            to[i] = static_cast<unsigned char>(data[i]);
            clean = clean && data[i] != line_feed;
        }
        return clean;
    }
    std::memcpy(to, data, len);
    return std::memchr(data, line_feed, len) == nullptr;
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
