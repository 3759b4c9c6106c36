// The qconv executable.
#include "driver.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>

// File arguments are names, never patterns: the runtime must not expand them.
extern "C" {
int _dowildcard = 0;
}

// The arguments in UTF-8, as names are on every platform: the narrow command
// line would give a name outside the code page as another (Omega as O).
int wmain(int argc, wchar_t** wide)
{
    auto** const argv = static_cast<char**>(std::calloc(static_cast<std::size_t>(argc) + 1, sizeof(char*)));
    for (int i = 0; argv != nullptr && i < argc; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        argv[i] = size > 0 ? static_cast<char*>(std::malloc(static_cast<std::size_t>(size))) : nullptr;
        if (argv[i] == nullptr || WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argv[i], size, nullptr, nullptr) == 0)
            return 3;  // no memory for the command line: nothing is touched
    }
    return argv != nullptr ? run(argc, argv) : 3;
}
#else
int main(int argc, char** argv)
{
    return run(argc, argv);
}
#endif
