// Reads the command line, names and opens the files, converts each in turn,
// and reports.
#include "driver.h"

#include "file_name.h"
#include "name_check.h"
#include "version.h"
#include "written_outputs.h"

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

// What the run knows of its files when each output is opened: the inputs
// that existed when it began, by identity and by size and time, both
// sorted, and the outputs it has written, by identity and by the size and
// time each had once closed. Beside the input open, its identity when the
// run began: by that, the same input named twice is known again where a
// file system gives new numbers to a file opened again.
struct run_files {
    std::span<const file_identity> inputs;
    std::span<const file_stamp> input_stamps;
    written_outputs<written_output>& written;
    written_outputs<written_stamp>& written_stamps;
    file_identity surveyed_input;
};

bool survey_inputs(char** arguments, std::size_t count, std::span<named_input> found, std::span<file_stamp> stamps,
                   std::size_t& existing);
bool convert_file(converter& conversion, const char* argument, const named_input* surveyed, case_mode mode,
                  run_files& files);
int open_output(const file_name& output, const file_facts& input, run_files& files);
bool may_be_input(int fd, const file_facts& output, const file_facts& input, const run_files& files);
bool may_be_written(int fd, const file_facts& output, const file_facts& input, const run_files& files);
void record_written_stamp(const file_name& output, run_files& files);
void report(const file_name& name, std::string_view what);
void report_output(const char* argument, std::string_view what);
void report_too_long(const char* argument);
[[noreturn]] void usage(int status);

}  // namespace

int run(int argc, char** argv)
{
    sys_prepare_process();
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

    // No output may be an input of the run, not even one converted later,
    // nor the output of another input: the inputs are known by name and by
    // identity before the first output is opened. One block holds what the
    // run knows of its files (malloc, not a container: nothing else of the
    // program needs the C++ library's allocation and its exceptions, which
    // would double its size).
    const auto files = static_cast<std::size_t>(argc - first_file);
    const std::size_t entry_size = sizeof(named_input) + sizeof(file_identity) + sizeof(file_stamp) +
                                   2 * sizeof(written_output) + 2 * sizeof(written_stamp);
    const std::unique_ptr<void, decltype(&std::free)> block(std::malloc(files * entry_size), &std::free);
    const auto named = std::span(static_cast<named_input*>(block.get()), files);
    const auto identities = std::span(reinterpret_cast<file_identity*>(named.data() + files), files);
    const auto stamps = std::span(reinterpret_cast<file_stamp*>(identities.data() + files), files);
    auto* const written_entries = reinterpret_cast<written_output*>(stamps.data() + files);
    auto* const written_stamp_entries = reinterpret_cast<written_stamp*>(written_entries + 2 * files);
    std::size_t known = 0;
    if (block != nullptr && !survey_inputs(argv + first_file, files, named, stamps, known))
        return status_failure;
    // A check that cannot be made, for want of memory, refuses: as the first
    // input's failure to open, before any file is touched.
    first_name_clash clash{};
    if (block == nullptr || !find_first_name_clash(named.first(known), clash)) {
        file_name first_input{};
        build_input_name(argv[first_file], first_input);
        report(first_input, "open");
        return status_failure;
    }
    if (clash.clash != name_clash::none) {
        report_output(named[clash.which].argument,
                      clash.clash == name_clash::overwrites_input ? "overwrite input" : "write twice");
        return status_failure;
    }

    // Sorted once, so that each output is looked for in log time.
    for (std::size_t i = 0; i < known; ++i)
        identities[i] = named[i].input;
    std::ranges::sort(identities.first(known));
    std::ranges::sort(stamps.first(known));
    written_outputs<written_output> written(written_entries, written_entries + files, files);
    written_outputs<written_stamp> written_stamps(written_stamp_entries, written_stamp_entries + files, files);
    run_files run{identities.first(known), stamps.first(known), written, written_stamps, {}};

    // Large, and one at a time: in static storage, all zeros, whose pages
    // cost nothing until they are used.
    static constinit converter conversion;
    std::size_t next_surveyed = 0;
    for (int i = first_file; i < argc; ++i) {
        const named_input* surveyed = nullptr;
        if (next_surveyed < known && named[next_surveyed].argument == argv[i])
            surveyed = &named[next_surveyed++];
        if (!convert_file(conversion, argv[i], surveyed, mode, run))
            return status_failure;
    }
    return status_success;
}

namespace {

// The inputs that exist, in the order of their arguments, with their
// folders and with their sizes and times. A name that reaches no file hides
// none; any other failure might hide an input that another name reaches,
// and the run stops untouched, after reporting it.
bool survey_inputs(char** arguments, std::size_t count, std::span<named_input> found, std::span<file_stamp> stamps,
                   std::size_t& existing)
{
    // Most arguments share their folder: it is looked up again only when
    // it is named otherwise than the one before.
    char folder[name_buffer_size + 1] = {};
    char last_folder[name_buffer_size + 1] = {};
    file_identity folder_identity{};
    existing = 0;
    for (std::size_t i = 0; i < count; ++i) {
        file_name input{};
        build_input_name(arguments[i], input);
        file_facts facts{};
        const name_identity looked_up = sys_facts_of_name(input.text, facts);
        if (looked_up == name_identity::no_file)
            continue;
        // The folder part as the platform reads it, and ".": the folder
        // itself, "." for none.
        const std::size_t folder_length = name_in_folder_offset(input.text);
        std::memcpy(folder, input.text, folder_length);
        folder[folder_length] = '.';
        folder[folder_length + 1] = '\0';
        file_facts folder_facts{};
        if (looked_up == name_identity::unknown || (std::strcmp(folder, last_folder) != 0 &&
                                                    sys_facts_of_name(folder, folder_facts) != name_identity::found)) {
            report(input, "open");
            return false;
        }
        if (std::strcmp(folder, last_folder) != 0) {
            folder_identity = folder_facts.identity;
            std::memcpy(last_folder, folder, sizeof folder);
        }
        found[existing] = {arguments[i], folder_identity, facts.identity};
        stamps[existing] = facts.stamp;
        ++existing;
    }
    return true;
}

// Converts one file argument to its .def; both files are closed when it
// returns, and an output that failed is removed. surveyed is the input as
// the run began with it, or null where it did not exist then. False after a
// failure, which it has reported.
bool convert_file(converter& conversion, const char* argument, const named_input* surveyed, case_mode mode,
                  run_files& files)
{
    file_name input{};
    build_input_name(argument, input);
    file_facts input_facts{};
    const int in = sys_open_read(input.text, input_facts);
    if (in < 0) {
        report(input, "open");
        return false;
    }
    files.surveyed_input = surveyed != nullptr ? surveyed->input : input_facts.identity;
    file_name output{};
    build_output_name(argument, output);
    const int out = open_output(output, input_facts, files);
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
    if (!read_failed)
        conversion.finish();
    sys_close(in);
    const bool closed = sys_close(out);
    // The first failure is the one reported.
    if (read_failed)
        report(input, "read");
    else if (sink.failed() || !closed)
        report(output, "write");
    else {
        sys_output_done();
        record_written_stamp(output, files);
        return true;
    }
    // No cut output is left for a build to take for a whole one: it is
    // emptied, and its name removed where it may be.
    sys_remove_output();
    return false;
}

// Opens the output without emptying it, and empties it only once it is
// known to be none of the inputs and no output of another input: the check
// and the truncation go through the same open file, so no file swapped in
// between them is lost. Returns the descriptor, or -1 after reporting why
// not.
int open_output(const file_name& output, const file_facts& input, run_files& files)
{
    const int fd = sys_open_output(output.text, input);
    if (fd < 0) {
        report(output, "create");
        return -1;
    }
    // A check that cannot be made refuses. A device, a pipe or a console on
    // Windows has no identity, and is no input; writing a device or a pipe
    // twice destroys nothing.
    file_facts facts{};
    std::string_view refusal;
    if (!sys_facts(fd, facts) || (facts.identified && may_be_input(fd, facts, input, files)))
        refusal = "overwrite input";
    else if (facts.regular && may_be_written(fd, facts, input, files))
        refusal = "write twice";
    if (!refusal.empty()) {
        sys_remove_output();  // only one that this run made
        sys_close(fd);
        report(output, refusal);
        return -1;
    }
    // A device or a pipe is written as it is; a new file is empty already,
    // and under way since it was made: naming it again changes nothing.
    if (facts.regular) {
        files.written.add({facts.identity, input.identity});
        sys_output_begins(output.text, facts.identity, fd);
        if (!facts.empty && !sys_truncate(fd)) {
            sys_output_done();  // not emptied: what it held is still whole
            sys_close(fd);
            report(output, "create");
            return -1;
        }
    }
    return fd;
}

// Whether the output open on fd is an input of the run. Where the file
// system need not keep a file's identity (FUSE, network shares), a
// non-empty output with the size and time of an input is taken for that
// input, whatever its links: emptying an empty file loses nothing.
bool may_be_input(int fd, const file_facts& output, const file_facts& input, const run_files& files)
{
    if (output.identity == input.identity || std::ranges::binary_search(files.inputs, output.identity))
        return true;
    return !output.empty &&
           (output.stamp == input.stamp || std::ranges::binary_search(files.input_stamps, output.stamp)) &&
           sys_identity_may_differ_by_name(fd);
}

// Whether the regular output open on fd is one the run wrote for another
// input; where identities need not be kept, one with the size and time of
// an output written for another input is taken for it.
bool may_be_written(int fd, const file_facts& output, const file_facts& input, const run_files& files)
{
    if (const written_output* earlier = files.written.find(output.identity))
        return earlier->input != input.identity;
    if (output.empty)
        return false;
    const written_stamp* earlier = files.written_stamps.find(output.stamp);
    return earlier != nullptr && earlier->input != files.surveyed_input && sys_identity_may_differ_by_name(fd);
}

// The size and time of an output as it stands once closed, which closing
// may have changed on a network share.
void record_written_stamp(const file_name& output, run_files& files)
{
    file_facts facts{};
    if (sys_facts_of_name(output.text, facts) == name_identity::found && facts.regular && !facts.empty)
        files.written_stamps.add({facts.stamp, files.surveyed_input});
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

    // A failed write there is not ours to report; it ends the stream for
    // the rest of the message, as a closed one would.
    void send()
    {
        if (!ended_ && !sys_write_all(standard_error, text_, length_))
            ended_ = true;
        length_ = 0;
    }

private:
    char text_[512]{};
    std::size_t length_ = 0;
    bool ended_ = false;
};

// "<name>: cannot <what>." and a line end, the one form of every file message.
void report(const file_name& name, std::string_view what)
{
    (message() << name.text << ": cannot " << what << ".\n").send();
}

// The same about the output that argument names.
void report_output(const char* argument, std::string_view what)
{
    file_name output{};
    build_output_name(argument, output);
    report(output, what);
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
