// The command driver: arguments, file names, the convert loop and the exit.
#pragma once

#include "textio/text_stream.h"

#include <cstddef>

inline constexpr std::size_t name_buffer_size = 80;  // 79 characters and a NUL
inline constexpr std::size_t longest_file_argument = 75;

extern char name_buffer[name_buffer_size];  // the file name last built
extern std::size_t base_offset;             // where its base name begins

enum class file_direction { reading, writing };

// Reads the arguments, converts the named file and ends the process.
[[noreturn]] void run(int argc, char** argv);

// Builds the name for argument and extension and opens it in direction;
// reports and ends the process when it cannot. The stream is static storage.
text_stream* open_named_file(const char* argument, const char* extension, file_direction direction);

// Fills name_buffer and base_offset. An empty extension keeps the argument's
// own, or "inc" when it has none. Ends the process for a name that is too long.
void build_file_name(const char* argument, const char* extension);

// Where the base name of path begins: after any drive and directories.
std::size_t file_name_offset(const char* path);

// Prints the banner and the usage text, then ends the process with status.
[[noreturn]] void usage_exit(int status);

// Closes the open files and ends the process with status, or with 3 when the
// output could not be written in full.
[[noreturn]] void close_and_exit(int status);
