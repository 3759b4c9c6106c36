// Reads the command line, names and opens the files, converts, and exits.
#include "driver.h"

#include "version.h"

#include "convert/identifier_pass.h"
#include "convert/line_buffer.h"
#include "convert/shared_state.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

char name_buffer[name_buffer_size];
std::size_t base_offset = 0;

namespace {

constexpr const char* usage_lines[] = {
    "Usage: [-options] file",
    "  z    Enable case sensitivity for KeyWords",
    "",
    nullptr,
};
constexpr const char* default_extension = "inc";
constexpr const char* output_extension = "def";
constexpr int status_success = 0;
constexpr int status_no_file = 1;
constexpr int status_failure = 3;

text_stream input_storage;
text_stream output_storage;
// The names as opened, for messages after name_buffer has moved on.
char input_name[name_buffer_size];
char output_name[name_buffer_size];

void write_error(std::string_view text);
void report(const char* name, std::string_view what);
[[noreturn]] void fail(const char* name, std::string_view what);

}  // namespace

void run(int argc, char** argv)
{
    text_init_standard_streams();
    text_write(text_standard_output, "\n", 1);
    text_flush(text_standard_output);

    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] == '-') {
            if (input_file != nullptr)
                usage_exit(status_failure);  // options must precede the file
            for (const char* letter = argument + 1; *letter != '\0'; ++letter) {
                if (*letter != 'z' && *letter != 'Z')
                    usage_exit(status_failure);
                ++case_sensitive;
            }
        } else {
            // A later file argument takes over both handles; the earlier pair
            // stays open, untouched, until the process ends.
            input_file = open_named_file(argument, "", file_direction::reading);
            output_file = open_named_file(argument, output_extension, file_direction::writing);
        }
    }
    if (input_file == nullptr)
        usage_exit(status_no_file);

    while (read_line()) {
        const std::size_t length = convert_line();
        if (!text_write_line(*output_file, line_buffer, length))
            close_and_exit(status_failure);  // close_and_exit reports it
    }
    if (input_file->failed)
        fail(input_name, "read");
    close_and_exit(status_success);
}

text_stream* open_named_file(const char* argument, const char* extension, file_direction direction)
{
    build_file_name(argument, extension);
    if (direction == file_direction::reading) {
        if (!text_open_input(input_storage, name_buffer))
            fail(name_buffer, "open");
        std::memcpy(input_name, name_buffer, sizeof input_name);
        return &input_storage;
    }
    // Creating the output would empty an input that it names.
    if (input_file != nullptr && text_same_file(*input_file, name_buffer))
        fail(name_buffer, "overwrite input");
    if (!text_open_output(output_storage, name_buffer))
        fail(name_buffer, "create");
    std::memcpy(output_name, name_buffer, sizeof output_name);
    return &output_storage;
}

void build_file_name(const char* argument, const char* extension)
{
    const std::size_t length = std::strlen(argument);
    if (length > longest_file_argument) {
        write_error("File Specification ");
        write_error(argument);
        write_error(" is too long.");
        close_and_exit(status_failure);
    }
    std::memcpy(name_buffer, argument, length + 1);
    base_offset = file_name_offset(name_buffer);

    char* const dot = std::strrchr(name_buffer + base_offset, '.');
    const char* chosen = extension;
    if (*extension == '\0')
        chosen = dot != nullptr ? dot + 1 : default_extension;

    // The argument's own extension is copied onto itself; memmove allows that.
    char* const end = dot != nullptr ? dot : name_buffer + length;
    const auto position = static_cast<std::size_t>(end - name_buffer);
    const std::size_t room = name_buffer_size - 1 - position - 1;  // after the dot, before the NUL
    const std::size_t kept = std::min(std::strlen(chosen), room);
    std::memmove(end + 1, chosen, kept);
    *end = '.';
    end[1 + kept] = '\0';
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

void usage_exit(int status)
{
    write_error("\nQuorvel Conversion Utility  ");
    write_error(version_text);
    write_error("\n\n");
    for (const char* const* line = usage_lines; *line != nullptr; ++line) {
        write_error(*line);
        write_error("\n");
    }
    close_and_exit(status);
}

void close_and_exit(int status)
{
    if (input_file != nullptr) {
        text_close(*input_file);
        input_file = nullptr;
    }
    if (output_file != nullptr) {
        text_stream* const output = output_file;
        output_file = nullptr;
        if (!text_close(*output)) {
            report(output_name, "write");
            status = status_failure;
        }
    }
    text_flush(text_standard_error);
    std::exit(status);
}

namespace {

// Messages are flushed together by close_and_exit, which every one precedes.
void write_error(std::string_view text)
{
    text_write(text_standard_error, text.data(), text.size());
}

// "<name>: cannot <what>." and a line end, the one form of every file message.
void report(const char* name, std::string_view what)
{
    write_error(name);
    write_error(": cannot ");
    write_error(what);
    write_error(".\n");
}

void fail(const char* name, std::string_view what)
{
    report(name, what);
    close_and_exit(status_failure);
}

}  // namespace
