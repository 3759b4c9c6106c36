// Files and the standard streams of the platform, as plain bytes: one
// implementation per platform.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>

// What makes a file the same file whatever name reaches it: device and
// inode, or volume and file index. Ordered, so that many can be searched.
struct file_identity {
    std::uint64_t volume;
    std::uint64_t index;
    friend auto operator<=>(const file_identity&, const file_identity&) = default;
};

// What the driver needs to know of an open file.
struct file_facts {
    file_identity identity;
    bool regular;  // a file that truncating empties, not a device or a pipe
    bool empty;
};

// Each returns a descriptor, or -1 when the file cannot be opened. A directory
// cannot be opened for reading; the input's facts come with it. The output
// is opened, or created, without truncating it: its identity is checked
// first.
int sys_open_read(const char* name, file_facts& facts);
int sys_open_output(const char* name);

// The facts of the file open on fd; false when they cannot be told.
bool sys_facts(int fd, file_facts& facts);

// What asking for the identity of a name found. Only a name that reaches no
// file (it does not exist, a directory on its way is none, its links loop,
// it is too long) has none; any other failure, such as a folder that may
// not be searched or an I/O error, hides a file that may still be there.
enum class name_identity { found, no_file, unknown };

// The identity of the file that name reaches, links followed.
name_identity sys_identity_of_name(const char* name, file_identity& identity);

// Empties the regular file open on fd.
bool sys_truncate(int fd);

// Returns the bytes read, 0 at the end of the file, -1 on an error.
long sys_read(int fd, void* buffer, std::size_t size);

// Writes all of data; false on any error.
bool sys_write_all(int fd, const void* data, std::size_t size);

bool sys_close(int fd);

// The standard streams' descriptors.
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// Standard streams in binary mode; a closed pipe and a file-size limit an
// error of the write rather than the end of the process.
void sys_prepare_standard_streams();
