// Temporary files for the tests.
#include "scratch_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace {
// Scratch files get their names from the process id and a running counter, and their paths gather
// here until one exit handler removes them.
std::vector<std::string> made;  // removed when the test program ends

void remove_made()
{
    for (const auto& path : made)
        std::remove(path.c_str());
}
}  // namespace

std::string make_scratch_file(const std::string& bytes)
{
    static int counter = 0;
    // The list is empty only before the first file, so the handler is registered once.
    if (made.empty())
        std::atexit(remove_made);
    const auto path = std::filesystem::temp_directory_path() /
                      ("qconv_unit_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    made.push_back(path.string());
    return path.string();
}

std::string read_whole_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
