// Reads the command line, names and opens the files, converts each in turn,
// and reports.
#include "driver.h"

#include "file_name.h"
#include "known_files.h"
#include "version.h"

#include "convert/converter.h"
#include "convert/reading_rules.h"
#include "textio/file_system.h"
#include "textio/output_under_way.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

namespace {

constexpr int status_success = 0;
constexpr int status_no_file = 1;
constexpr int status_failure = 3;

// Writes all of data; false on any error, and on a write that writes
// nothing, which would be tried for ever.
bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const long written = sys_write(fd, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Writes a message to standard error, gathered in one piece so that the
// messages of runs that share standard error do not mix: every message
// about a file fits, and only a command-line argument of hundreds of
// characters goes out in more. Standard error is a text stream: every LF
// written there becomes CR LF, in a name too. A failed write there is not
// ours to report; it ends the stream for the rest of the message, as a
// closed one would.
void say(std::initializer_list<std::string_view> parts)
{
    char text[512];
    std::size_t length = 0;
    bool open = true;
    for (const std::string_view part : parts) {
        for (const char c : part) {
            if (length + 2 > sizeof text) {
                open = open && write_all(standard_error, text, length);
                length = 0;
            }
            if (c == '\n')
                text[length++] = '\r';
            text[length++] = c;
        }
    }
    if (open)
        write_all(standard_error, text, length);
}

// "<name>: cannot <what>." and a line end, the one form of every file message.
void report(const file_name& name, std::string_view what)
{
    say({name.text, ": cannot ", what, ".\n"});
}

// Prints the banner and the usage text and ends the process; no file is
// open yet when it is called.
void usage(int status)
{
    constexpr std::string_view usage_lines = "Usage: [-options] file\n"
                                             "  z    Enable case sensitivity for KeyWords\n"
                                             "\n";
    say({"\nQuorvel Conversion Utility  ", version_text, "\n\n", usage_lines});
    std::exit(status);
}

// The converted bytes of one file, written to its output as they come.
class output_file final : public byte_sink {
public:
    explicit output_file(int fd) : fd_(fd) {}

    void write(const char* data, std::size_t size) override { failed_ = failed_ || !write_all(fd_, data, size); }

    bool failed() const { return failed_; }

private:
    int fd_;
    bool failed_ = false;
};

// Opens the output, waiting for its lock while another run writes it, and
// empties it only once it is known to be none of the inputs and no output
// of another input: the check and the emptying go through the same open
// file, so no file swapped in between them is lost. Nothing is written to
// an output whose guard cannot be set up. Returns the descriptor, or -1
// after reporting why not.
int open_output(const file_name& output, std::size_t which, const file_facts& input, const known_files& known,
                file_facts& facts)
{
    // An output whose names another run removed while this one waited for
    // it is opened again, once.
    for (int tries = 0;; ++tries) {
        file_place made{};
        const int fd = sys_open_output(output.text, input, made);
        if (fd < 0) {
            report(output, "create");
            return -1;
        }
        // A file made is under way before any interruption acts, unless
        // another run that opened it took its lock first: then it is an
        // output that exists, which that run writes. Still empty, it is
        // none of the run's other files.
        const bool new_file = made.name != nullptr && sys_lock(fd, false);
        const bool armed = new_file && output_begins(made, fd);
        if (new_file && !armed)
            sys_remove_entry(made);
        if (made.name != nullptr)
            sys_let_interruptions_through();
        if (!new_file)
            sys_lock(fd, true);
        const char* refusal = !sys_facts(fd, facts)               ? "overwrite input"
                              : new_file && !armed                ? "create"
                              : new_file && facts.stamp.size == 0 ? nullptr
                                                                  : known.refusal(which, facts, input);
        // A device or a pipe is written as it is.
        if (refusal == nullptr && facts.regular && !new_file) {
            if (facts.links == 0 && tries == 0) {
                sys_close(fd);
                continue;
            }
            if (!output_begins({-1, output.text, facts.identity}, fd))
                refusal = "create";
        }
        // A new file too holds what another run wrote, where that run took
        // its lock between the making and the locking.
        if (refusal == nullptr && facts.regular && facts.stamp.size != 0 && !sys_empty(fd))
            refusal = "create";
        if (refusal == nullptr)
            return fd;
        // Only an empty file that this run made goes: what another file
        // holds is still whole.
        output_ends(!new_file || facts.stamp.size != 0);
        sys_close(fd);
        report(output, refusal);
        return -1;
    }
}

// Converts the file of argument number which to its .def; both files are
// closed when it returns, and an output that failed is removed. False after
// a failure, which it has reported.
bool convert_file(converter& conversion, std::size_t which, const char* argument, case_mode mode, known_files& known)
{
    file_name input{};
    build_input_name(argument, input);
    file_facts input_facts{};
    const int in = sys_open_read(input.text, input_facts);
    if (in < 0) {
        report(input, "open");
        return false;
    }
    file_name output{};
    build_output_name(argument, output);
    file_facts output_facts{};
    const int out = open_output(output, which, input_facts, known, output_facts);
    if (out < 0) {
        sys_close(in);
        return false;
    }

    output_file sink(out);
    conversion.start(mode, sink);
    bool read_failed = false;
    while (!conversion.ended() && !sink.failed()) {
        // Whole chunks, even from a pipe that gives a few bytes a read: a
        // line that a chunk cuts is walked again from its start. Only a read
        // of nothing ends the input: a short one does not, on a share.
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
    if (!read_failed)
        conversion.finish();
    sys_close(in);
    const bool closed = sys_close(out);
    // The first failure is the one reported.
    if (read_failed)
        report(input, "read");
    else if (sink.failed() || !closed)
        report(output, "write");
    const bool whole = !read_failed && !sink.failed() && closed;
    output_ends(whole);
    if (whole)
        known.add_written(which, output.text, output_facts);
    return whole;
}

}  // namespace

int run(int argc, char** argv)
{
    sys_prepare_process();
    write_all(standard_output, line_end.data(), line_end.size());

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
            // The one message without a line end.
            say({"File Specification ", argument, " is too long."});
            return status_failure;
        } else if (first_file == argc) {
            first_file = i;
        }
    }
    if (first_file == argc)
        usage(status_no_file);

    // No output may be an input of the run, not even one converted later,
    // nor the output of another input: the inputs are known by name and by
    // identity before the first output is opened. A check that cannot be
    // made, for want of memory, refuses: as the first input's failure to
    // open, before any file is touched.
    char** const files = argv + first_file;
    const auto count = static_cast<std::size_t>(argc - first_file);
    known_files known;
    std::size_t which = 0;
    if (const char* refusal = known.survey(files, count, which)) {
        file_name name{};
        (std::string_view(refusal) == "open" ? build_input_name : build_output_name)(files[which], name);
        report(name, refusal);
        return status_failure;
    }

    // Large, and one at a time: in static storage, all zeros, whose pages
    // cost nothing until they are used.
    static constinit converter conversion;
    for (std::size_t i = 0; i < count; ++i)
        if (!convert_file(conversion, i, files[i], mode, known))
            return status_failure;
    return status_success;
}
