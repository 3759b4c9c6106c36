// File names: the extension kept, added or replaced, in the input's directory.
#include "file_name.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* default_extension = "inc";
constexpr const char* output_extension = "def";

// Builds the name for argument and extension into name. An empty extension
// keeps the argument's own, or the default one when it has none.
void build_file_name(const char* argument, const char* extension, file_name& name)
{
    const std::size_t length = std::strlen(argument);
    std::memcpy(name.text, argument, length + 1);

    // A dot in a directory name is no extension point.
    char* const dot = std::strrchr(name.text + file_name_offset(name.text), '.');
    const char* chosen = extension;
    if (*extension == '\0')
        chosen = dot != nullptr ? dot + 1 : default_extension;

    // The argument's own extension is copied onto itself; memmove allows that.
    char* const end = dot != nullptr ? dot : name.text + length;
    const auto position = static_cast<std::size_t>(end - name.text);
    const std::size_t room = name_buffer_size - 1 - position - 1;  // after the dot, before the NUL
    const std::size_t kept = std::min(std::strlen(chosen), room);
    std::memmove(end + 1, chosen, kept);
    *end = '.';
    end[1 + kept] = '\0';
}

}  // namespace

void build_input_name(const char* argument, file_name& name)
{
    build_file_name(argument, "", name);
}

void build_output_name(const char* argument, file_name& name)
{
    build_file_name(argument, output_extension, name);
}

file_name case_folded(const char* name)
{
    file_name folded{};
    for (std::size_t i = 0; name[i] != '\0'; ++i)
        folded.text[i] = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    return folded;
}

std::size_t file_name_offset(const char* path)
{
    const char* base = path;
    if (const char* colon = std::strrchr(base, ':'))
        base = colon + 1;
    if (const char* slash = std::strrchr(base, '/'))
        base = slash + 1;
    if (const char* backslash = std::strrchr(base, '\\'))
        base = backslash + 1;
    return static_cast<std::size_t>(base - path);
}

std::size_t name_in_folder_offset(const char* path)
{
#ifdef _WIN32
    return file_name_offset(path);
#else
    const char* const slash = std::strrchr(path, '/');
    return slash != nullptr ? static_cast<std::size_t>(slash + 1 - path) : 0;
#endif
}
