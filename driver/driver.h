// The command driver: arguments, file names, the convert loop and the exit.
#pragma once

#include <cstddef>

inline constexpr std::size_t name_buffer_size = 80;  // 79 characters and a NUL
inline constexpr std::size_t longest_file_argument = 75;

// A file name built from a file argument.
struct file_name {
    char text[name_buffer_size];
    std::size_t base_offset;  // where the base name begins, after any drive and directories
};

// Reads the arguments, converts every named file in turn and returns the
// exit status: 0 when all are converted, 1 without a file argument, 3 at
// the first failure.
int run(int argc, char** argv);

// Builds the name for argument and extension into name. An empty extension
// keeps the argument's own, or "inc" when it has none. The argument has at
// most longest_file_argument characters.
void build_file_name(const char* argument, const char* extension, file_name& name);

// Where the base name of path begins: after any drive and directories.
std::size_t file_name_offset(const char* path);
