// Reads the command line, names and opens the files, converts each in turn,
// and reports.
#include "driver.h"

#include "file_name.h"
#include "version.h"

#include "convert/converter.h"
#include "convert/reading_rules.h"
#include "textio/file_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

namespace {

constexpr const char* output_extension = "def";
constexpr int status_success = 0;
constexpr int status_no_file = 1;
constexpr int status_failure = 3;

// The converted bytes of one file, written to its output as they come.
class output_file final : public byte_sink {
public:
    explicit output_file(int fd) : fd_(fd) {}

    void write(const char* data, std::size_t size) override
    {
        if (!failed_ && !sys_write_all(fd_, data, size))
            failed_ = true;
    }

    bool failed() const { return failed_; }

private:
    int fd_;
    bool failed_ = false;
};

bool convert_file(converter& conversion, const char* argument, case_mode mode, std::span<const file_identity> inputs);
int open_output(const file_name& output, const file_facts& input, std::span<const file_identity> inputs);
void report(const file_name& name, std::string_view what);
void report_too_long(const char* argument);
[[noreturn]] void usage(int status);

}  // namespace

int run(int argc, char** argv)
{
    sys_prepare_standard_streams();
    sys_write_all(standard_output, line_end.data(), line_end.size());

    // The whole command line is checked, left to right, before any file is
    // opened or created.
    case_mode mode = case_mode::folded;
    int first_file = argc;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] == '-') {
            if (first_file < i)
                usage(status_failure);  // options must precede the files
            for (const char* letter = argument + 1; *letter != '\0'; ++letter) {
                if (*letter != 'z' && *letter != 'Z')
                    usage(status_failure);
                mode = case_mode::exact;
            }
        } else if (std::strlen(argument) > longest_file_argument) {
            report_too_long(argument);
            return status_failure;
        } else if (first_file == argc) {
            first_file = i;
        }
    }
    if (first_file == argc)
        usage(status_no_file);

    // No output may be an input of the run, not even one converted later:
    // the inputs are known by identity before the first output is opened.
    // (malloc, not a container: nothing else of the program needs the C++
    // library's allocation and its exceptions, which would double its size.)
    const auto files = static_cast<std::size_t>(argc - first_file);
    const std::unique_ptr<file_identity, decltype(&std::free)> inputs(
        static_cast<file_identity*>(std::malloc(files * sizeof(file_identity))), &std::free);
    if (inputs == nullptr) {  // a check that cannot be made refuses
        file_name output{};
        build_file_name(argv[first_file], output_extension, output);
        report(output, "overwrite input");
        return status_failure;
    }
    // A name that reaches no file hides none; any other failure might hide
    // an input that another name reaches, and the run stops untouched.
    std::size_t known = 0;
    for (int i = first_file; i < argc; ++i) {
        file_name input{};
        build_file_name(argv[i], "", input);
        switch (sys_identity_of_name(input.text, inputs.get()[known])) {
        case name_identity::found:
            ++known;
            break;
        case name_identity::no_file:
            break;
        case name_identity::unknown:
            report(input, "open");
            return status_failure;
        }
    }
    // Sorted once, so that each output is looked for in log time.
    const std::span<file_identity> known_inputs(inputs.get(), known);
    std::ranges::sort(known_inputs);
    // Large, and one at a time: in static storage, all zeros, whose pages
    // cost nothing until they are used.
    static constinit converter conversion;
    for (int i = first_file; i < argc; ++i)
        if (!convert_file(conversion, argv[i], mode, known_inputs))
            return status_failure;
    return status_success;
}

namespace {

// Converts one file argument to its .def; both files are closed when it
// returns. False after a failure, which it has reported.
bool convert_file(converter& conversion, const char* argument, case_mode mode, std::span<const file_identity> inputs)
{
    file_name input{};
    build_file_name(argument, "", input);
    file_facts input_facts{};
    const int in = sys_open_read(input.text, input_facts);
    if (in < 0) {
        report(input, "open");
        return false;
    }
    file_name output{};
    build_file_name(argument, output_extension, output);
    const int out = open_output(output, input_facts, inputs);
    if (out < 0) {
        sys_close(in);
        return false;
    }

    output_file sink(out);
    conversion.start(mode, sink);
    bool read_failed = false;
    while (!conversion.ended() && !sink.failed()) {
        // Whole chunks, even from a pipe that gives a few bytes a read: a
        // line that a chunk cuts is walked again from its start.
        const std::span<char> room = conversion.space();
        std::size_t filled = 0;
        long got = 1;
        while (filled < room.size() && (got = sys_read(in, room.data() + filled, room.size() - filled)) > 0)
            filled += static_cast<std::size_t>(got);
        if (filled > 0)
            conversion.convert(filled);
        if (got <= 0) {
            read_failed = got < 0;
            break;
        }
    }
    if (read_failed)
        conversion.flush();  // what was converted before stays written
    else
        conversion.finish();
    sys_close(in);
    const bool written = sys_close(out) && !sink.failed();
    if (read_failed)
        report(input, "read");
    if (!written)
        report(output, "write");
    return !read_failed && written;
}

// Opens the output without emptying it, and empties it only once it is
// known to be none of the inputs: the check and the truncation go through
// the same open file, so no file swapped in between them is lost. Returns
// the descriptor, or -1 after reporting why not.
int open_output(const file_name& output, const file_facts& input, std::span<const file_identity> inputs)
{
    const int fd = sys_open_output(output.text);
    if (fd < 0) {
        report(output, "create");
        return -1;
    }
    file_facts facts{};
    if (!sys_facts(fd, facts) || facts.identity == input.identity ||
        std::ranges::binary_search(inputs, facts.identity)) {
        sys_close(fd);
        report(output, "overwrite input");
        return -1;
    }
    // A device or a pipe is written as it is; a new file is empty already.
    if (facts.regular && !facts.empty && !sys_truncate(fd)) {
        sys_close(fd);
        report(output, "create");
        return -1;
    }
    return fd;
}

// A message for standard error, gathered and written in one piece, so that
// the messages of runs that share standard error do not mix; every message
// about a file fits, and only a command-line argument of hundreds of
// characters goes out in more. Standard error is a text stream: every LF
// written there becomes CR LF, in a name too.
class message {
public:
    message& operator<<(std::string_view text)
    {
        for (const char c : text) {
            if (length_ + 2 > sizeof text_)
                send();
            if (c == '\n')
                text_[length_++] = '\r';
            text_[length_++] = c;
        }
        return *this;
    }

    // A failed write there is not ours to report.
    void send()
    {
        sys_write_all(standard_error, text_, length_);
        length_ = 0;
    }

private:
    char text_[512]{};
    std::size_t length_ = 0;
};

// "<name>: cannot <what>." and a line end, the one form of every file message.
void report(const file_name& name, std::string_view what)
{
    (message() << name.text << ": cannot " << what << ".\n").send();
}

// The one message without a line end.
void report_too_long(const char* argument)
{
    (message() << "File Specification " << argument << " is too long.").send();
}

// Prints the banner and the usage text and ends the process; no file is
// open yet when it is called.
void usage(int status)
{
    constexpr std::string_view usage_lines[] = {
        "Usage: [-options] file",
        "  z    Enable case sensitivity for KeyWords",
        "",
    };
    message text;
    text << "\nQuorvel Conversion Utility  " << version_text << "\n\n";
    for (const std::string_view line : usage_lines)
        text << line << "\n";
    text.send();
    std::exit(status);
}

}  // namespace
