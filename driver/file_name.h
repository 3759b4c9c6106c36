// The input and output names that a file argument gives.
#pragma once

#include <cstddef>

inline constexpr std::size_t name_buffer_size = 80;  // 79 characters and a NUL
inline constexpr std::size_t longest_file_argument = 75;

struct file_name {
    char text[name_buffer_size];
};

// The input's name: the argument with its own extension, or with "inc" when
// it has none. The argument has at most longest_file_argument characters.
void build_input_name(const char* argument, file_name& name);

// The output's name: the argument's extension replaced by "def", or "def"
// added, in the input's folder.
void build_output_name(const char* argument, file_name& name);

// name with its ASCII letters in lower case, as names that may be one file
// on a file system that ignores case are compared. name has fewer than
// name_buffer_size characters.
file_name case_folded(const char* name);

// Where the base name of path begins: after any drive and directories.
// Names are built by this rule on every platform.
std::size_t file_name_offset(const char* path);

// Where the name of the file in its folder begins, as the platform reads
// path: after the last "/" on POSIX, where ":" and "\" are characters of
// a name; as file_name_offset on Windows. What lies before is the folder.
std::size_t name_in_folder_offset(const char* path);
