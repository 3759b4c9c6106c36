// The few file operations the text streams need, one implementation per platform.
#pragma once

#include <cstddef>

// Each returns a descriptor, or -1 when the file cannot be opened. A directory
// cannot be opened for reading.
int sys_open_read(const char* name);
int sys_open_write(const char* name);

// Returns the bytes read, 0 at the end of the file, -1 on an error.
long sys_read(int fd, void* buffer, std::size_t size);

// Writes all of data; false on any error.
bool sys_write_all(int fd, const void* data, std::size_t size);

bool sys_close(int fd);

// True when name exists and is the file open on fd (the same file through a
// link, or through another spelling on a case-folding file system).
bool sys_same_file(int fd, const char* name);

void sys_binary_standard_streams();
