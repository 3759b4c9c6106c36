// Temporary files with given bytes, for tests that need a real descriptor.
#pragma once

#include <string>

// Writes bytes to a new temporary file and returns its path.
std::string make_scratch_file(const std::string& bytes);

// The whole content of a file, or "<missing>" when it cannot be read.
std::string read_whole_file(const std::string& path);
