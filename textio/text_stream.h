// Files and standard streams in binary mode, with the text-stream rules applied by us.
//
// Reading: a CR is dropped and the byte after it is taken as it is (never
// dropped as a second CR), a line ends after its LF, and a 0x1A ends the read
// in progress. Writing: every LF goes out as CR LF. The rules are ours on
// every platform, so the bytes written are the same everywhere.
#pragma once

#include "file_system.h"

#include <cstddef>

inline constexpr std::size_t text_buffer_size = std::size_t{1} << 16;
inline constexpr std::size_t text_buffer_padding = 16;  // lets a scan load past the data

// One stream, open for reading or for writing. Plain zero-initialised storage
// (no member initialisers), so that the buffers of static streams cost no
// space in the executable; a stream is usable once opened.
struct text_stream {
    int fd;
    bool writing;
    bool failed;         // a read or write failed: the data is not complete
    bool exhausted;      // reading: the file reported its end; no more reads
    bool stored_cr;      // reading: the last line read holds a CR (the second of two)
    std::size_t next;    // reading: first unread byte in buffer
    std::size_t filled;  // bytes of buffer that hold data
    unsigned char buffer[text_buffer_size + text_buffer_padding];
};

// Standard output and standard error.
extern text_stream text_standard_output;
extern text_stream text_standard_error;

// Readies the two streams above, in binary mode where the platform has such
// a thing, with a closed pipe a failed write. Call once before the first write.
void text_init_standard_streams();

// Opens an existing file for reading. Fails for a name that cannot be opened
// and for a directory. On failure the stream is left as it was.
bool text_open_input(text_stream& stream, const char* name);

// Reads from an already open descriptor (tests, fuzzing).
void text_attach_input(text_stream& stream, int fd);

// Writes to an already open descriptor (tests, fuzzing).
void text_attach_output(text_stream& stream, int fd);

// Opens the file for writing, or creates it, leaving what it holds: the
// caller checks its identity and then truncates it. On failure the stream is
// left as it was.
bool text_open_output(text_stream& stream, const char* name);

// The identity of the file that the stream has open, and whether it is a
// regular file; false when it cannot be told.
bool text_identity(const text_stream& stream, file_identity& identity, bool& regular);

// The identity of the file that name reaches, if there is one.
bool text_identity_of_name(const char* name, file_identity& identity);

// Empties the regular file that the stream has open for writing.
bool text_truncate(text_stream& stream);

// Room that text_read_line needs after the limit: it copies sixteen bytes at a time.
inline constexpr std::size_t text_read_slack = 16;

// The bounded line read: stores at most limit - 1 bytes into text and a NUL;
// text must hold limit + text_read_slack bytes, those past the NUL unspecified.
// It stops after storing a LF, at a 0x1A (used up) or at the end of the
// file, and returns how many bytes it stored. A read error sets failed;
// stored_cr tells whether a CR is among the bytes.
std::size_t text_read_line(text_stream& stream, char* text, std::size_t limit);

// Writes len bytes, each LF as CR LF. Returns false once any write has failed.
bool text_write(text_stream& stream, const char* data, std::size_t len);

// Writes len bytes and a line end.
bool text_write_line(text_stream& stream, const char* data, std::size_t len);

bool text_flush(text_stream& stream);

// Flushes what is written and closes; false when anything written was not stored.
bool text_close(text_stream& stream);
