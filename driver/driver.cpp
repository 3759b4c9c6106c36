// Reads the command line, names and opens the files, converts each in turn, and reports.
#include "driver.h"

#include "version.h"

#include "convert/identifier_pass.h"
#include "convert/line_buffer.h"
#include "convert/shared_state.h"
#include "textio/text_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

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

int finish(int status);
bool convert_file(const char* argument, const std::vector<file_identity>& inputs);
bool open_output(const file_name& output, const std::vector<file_identity>& inputs);
bool convert_lines(const file_name& input);
void write_error(std::string_view text);
void report(const file_name& name, std::string_view what);
[[noreturn]] void usage_exit(int status);

}  // namespace

int run(int argc, char** argv)
{
    text_init_standard_streams();
    text_write(text_standard_output, "\n", 1);
    text_flush(text_standard_output);

    // The whole command line is checked, left to right, before any file is
    // opened or created.
    int first_file = argc;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] == '-') {
            if (first_file < i)
                usage_exit(status_failure);  // options must precede the files
            for (const char* letter = argument + 1; *letter != '\0'; ++letter) {
                if (*letter != 'z' && *letter != 'Z')
                    usage_exit(status_failure);
                ++case_sensitive;
            }
        } else if (std::strlen(argument) > longest_file_argument) {
            write_error("File Specification ");
            write_error(argument);
            write_error(" is too long.");
            return finish(status_failure);
        } else if (first_file == argc) {
            first_file = i;
        }
    }
    if (first_file == argc)
        usage_exit(status_no_file);

    // No output may be an input of the run, not even one converted later:
    // the inputs are known by identity before the first output is opened.
    std::vector<file_identity> inputs;
    for (int i = first_file; i < argc; ++i) {
        file_name input{};
        build_file_name(argv[i], "", input);
        if (file_identity identity{}; text_identity_of_name(input.text, identity))
            inputs.push_back(identity);
    }
    for (int i = first_file; i < argc; ++i)
        if (!convert_file(argv[i], inputs))
            return finish(status_failure);
    return finish(status_success);
}

void build_file_name(const char* argument, const char* extension, file_name& name)
{
    const std::size_t length = std::strlen(argument);
    std::memcpy(name.text, argument, length + 1);
    name.base_offset = file_name_offset(name.text);

    char* const dot = std::strrchr(name.text + name.base_offset, '.');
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

namespace {

int finish(int status)
{
    text_flush(text_standard_error);
    return status;
}

// Converts one file argument to its .def; both files are closed when it
// returns. False after a failure, which it has reported.
bool convert_file(const char* argument, const std::vector<file_identity>& inputs)
{
    file_name input{};
    build_file_name(argument, "", input);
    if (!text_open_input(input_storage, input.text)) {
        report(input, "open");
        return false;
    }
    file_name output{};
    build_file_name(argument, output_extension, output);
    if (!open_output(output, inputs)) {
        text_close(input_storage);
        return false;
    }
    const bool converted = convert_lines(input);
    text_close(input_storage);
    if (!text_close(output_storage)) {
        report(output, "write");
        return false;
    }
    return converted;
}

// Opens the output without emptying it, and empties it only once it is
// known to be none of the inputs: the check and the truncation go through
// the same open file, so no file swapped in between them is lost.
bool open_output(const file_name& output, const std::vector<file_identity>& inputs)
{
    if (!text_open_output(output_storage, output.text)) {
        report(output, "create");
        return false;
    }
    file_identity identity{};
    file_identity input_identity{};
    bool regular = false;
    bool input_regular = false;
    const bool known =
        text_identity(output_storage, identity, regular) && text_identity(input_storage, input_identity, input_regular);
    if (!known || identity == input_identity || std::ranges::find(inputs, identity) != inputs.end()) {
        text_close(output_storage);
        report(output, "overwrite input");
        return false;
    }
    // A device or a pipe is written as it is.
    if (regular && !text_truncate(output_storage)) {
        text_close(output_storage);
        report(output, "create");
        return false;
    }
    return true;
}

// The read-convert-write loop over the open pair. A piece that fills its
// read goes on in the next one: it is written without a line end, so that
// every input line gives one output line.
bool convert_lines(const file_name& input)
{
    input_file = &input_storage;
    output_file = &output_storage;
    bool ends_line = true;
    bool line_open = false;
    bool written = true;
    while (written && read_line(ends_line)) {
        const std::size_t length = convert_line();
        written = ends_line ? text_write_line(output_storage, line_buffer, length)
                            : text_write(output_storage, line_buffer, length);
        line_open = !ends_line;
    }
    input_file = nullptr;
    output_file = nullptr;
    if (!written)
        return false;  // the close reports it
    if (input_storage.failed) {
        report(input, "read");
        return false;
    }
    if (line_open)
        text_write(output_storage, "\n", 1);
    return true;
}

// Messages are flushed together when the run ends.
void write_error(std::string_view text)
{
    text_write(text_standard_error, text.data(), text.size());
}

// "<name>: cannot <what>." and a line end, the one form of every file message.
void report(const file_name& name, std::string_view what)
{
    write_error(name.text);
    write_error(": cannot ");
    write_error(what);
    write_error(".\n");
}

// Prints the banner and the usage text and ends the process; no file is
// open yet when it is called.
void usage_exit(int status)
{
    write_error("\nQuorvel Conversion Utility  ");
    write_error(version_text);
    write_error("\n\n");
    for (const char* const* line = usage_lines; *line != nullptr; ++line) {
        write_error(*line);
        write_error("\n");
    }
    std::exit(finish(status));
}

}  // namespace
