// The built qconv run in a scratch folder: status, both streams and the files, byte for byte.
#include "convert/reading_rules.h"
#include "support/run_program.h"
#include "support/scratch_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using file_map = std::map<std::string, std::string>;  // relative name -> bytes

#ifndef _WIN32
constexpr uid_t nobody = 65534;  // and its group, nogroup
#endif

const std::string usage_text = "\r\n"
                               "Quorvel Conversion Utility  V05.00\r\n"
                               "\r\n"
                               "Usage: [-options] file\r\n"
                               "  z    Enable case sensitivity for KeyWords\r\n"
                               "\r\n";

#ifdef _WIN32
const char* const trailing_dot_name = "foo";  // Windows drops a trailing dot from names
#else
const char* const trailing_dot_name = "foo.";
#endif

std::string setting(const char* name, const char* built_in)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : built_in;
}

std::string fixture(const std::string& name)
{
    return read_whole_file(std::string(QCONV_FIXTURES) + "/" + name);
}

class EndToEnd : public ::testing::Test {
protected:
    fs::path folder;
#ifndef _WIN32
    fs::path program_folder;           // the copy of qconv that nobody runs, if any
    std::string unprivileged_program;  // that copy
#endif

    void SetUp() override
    {
        std::random_device random;
        folder = fs::temp_directory_path() / ("qconv_e2e_" + std::to_string(random()));
        fs::create_directories(folder);
    }

    void TearDown() override
    {
        fs::remove_all(folder);
#ifndef _WIN32
        if (!program_folder.empty())
            fs::remove_all(program_folder);
#endif
    }

    // Empties the folder for the next row of a table, and puts the files
    // the row begins with.
    void reset(const file_map& start = {})
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& [name, bytes] : start)
            put(name, bytes);
    }

    void put(const std::string& name, const std::string& bytes)
    {
        fs::create_directories((folder / name).parent_path());
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }

    std::string get(const std::string& name)
    {
        return read_whole_file((folder / name).string());
    }

    program_result qconv(const std::vector<std::string>& arguments)
    {
        return run_program(setting("QCONV_RUNNER", QCONV_RUNNER), setting("QCONV_BINARY", QCONV_BINARY), arguments,
                           folder.string());
    }

    // As qconv, in a folder below the scratch folder.
    program_result qconv_in(const std::string& below, const std::vector<std::string>& arguments)
    {
        return run_program(setting("QCONV_RUNNER", QCONV_RUNNER), setting("QCONV_BINARY", QCONV_BINARY), arguments,
                           (folder / below).string());
    }

#ifndef _WIN32
    // As qconv, in an environment that differs from the usual one.
    program_result qconv_with(run_setting environment, const std::vector<std::string>& arguments)
    {
        environment.runner = setting("QCONV_RUNNER", QCONV_RUNNER);
        const std::string program =
            environment.unprivileged && !unprivileged_program.empty() ? unprivileged_program : built_program();
        return run_program_in(environment, program, arguments, folder.string());
    }

    // Why no run can be an unprivileged user's, or empty when one can. Root
    // runs as nobody a copy of qconv in a folder that anyone may search: a
    // build that nobody may reach (a clone in root's home, or made under
    // umask 077) is tested all the same. A test that needs such a run
    // skips with this reason.
    std::string unprivileged_run_unavailable()
    {
        if (geteuid() != 0)
            return "";  // the run is this user's, whom permissions hold already
        std::random_device random;
        program_folder = fs::temp_directory_path() / ("qconv_e2e_program_" + std::to_string(random()));
        const fs::path copy = program_folder / fs::path(built_program()).filename();
        using enum fs::perms;
        const fs::perms searchable = owner_all | group_read | group_exec | others_read | others_exec;
        std::error_code error;
        if (fs::create_directories(program_folder, error); !error)
            fs::permissions(program_folder, searchable, error);
        if (!error)
            fs::copy_file(built_program(), copy, error);
        if (!error)
            fs::permissions(copy, searchable, error);
        if (error)
            return "cannot copy qconv to " + copy.string() + " for the user nobody: " + error.message();
        // Without a file argument qconv prints its usage, with status 1.
        const auto result = run_program_in({.unprivileged = true, .runner = setting("QCONV_RUNNER", QCONV_RUNNER)},
                                           copy.string(), {}, program_folder.string());
        if (result.status != 1)
            return "the user nobody cannot run " + copy.string() + " (status " + std::to_string(result.status) +
                   "): a folder on its way may not be searched";
        unprivileged_program = copy.string();
        return "";
    }
#endif

    static std::string built_program()
    {
        return setting("QCONV_BINARY", QCONV_BINARY);
    }

#ifndef _WIN32
    // The built program, after its runner if any, as words of a shell
    // command, each quoted.
    static std::string program_for_shell()
    {
        std::string program;
        for (const auto& word : runner_words(setting("QCONV_RUNNER", QCONV_RUNNER)))
            program += "'" + word + "' ";
        return program + "'" + built_program() + "'";
    }
#endif

    // Every regular file below the folder with its bytes.
    file_map files()
    {
        file_map found;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && !entry.is_symlink())
                found[fs::relative(entry.path(), folder).generic_string()] = get(entry.path().string());
        return found;
    }

    // Every regular file below the folder with the number of bytes it holds.
    using size_map = std::map<std::string, std::size_t>;
    size_map file_sizes()
    {
        size_map sizes;
        for (const auto& [name, bytes] : files())
            sizes[name] = bytes.size();
        return sizes;
    }
};

TEST_F(EndToEnd, NoArgumentsPrintsTheUsage)
{
    const auto result = qconv({});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "\r\n");
    EXPECT_EQ(result.err, usage_text);
    EXPECT_TRUE(files().empty());
}

TEST_F(EndToEnd, ConvertsAnIncludeFile)
{
    struct fixture_case {
        std::vector<std::string> arguments;
        const char* expected;
    };
    const fixture_case cases[] = {
        {{"dialect"}, "dialect.def"},
        {{"-z", "dialect"}, "dialect_exact.def"},
        {{"reading.inc"}, "reading.def"},
    };
    for (const auto& c : cases) {
        reset();
        const std::string input = c.arguments.back() == "dialect" ? "dialect.inc" : c.arguments.back();
        put(input, fixture(input));
        const auto result = qconv(c.arguments);
        EXPECT_EQ(result.status, 0) << c.expected;
        EXPECT_EQ(result.out, "\r\n");
        EXPECT_EQ(result.err, "");
        const std::string output = input.substr(0, input.rfind('.')) + ".def";
        EXPECT_EQ(files(), (file_map{{input, fixture(input)}, {output, fixture(c.expected)}})) << c.expected;
    }
}

TEST_F(EndToEnd, OneHugeLineStaysOneLineWithFlatMemory)
{
    // 50 MB and no line end: read and converted in pieces, written as one line.
    const std::size_t size = 50u << 20;
    std::string line(size, 'a');
    for (std::size_t i = 0; i < size; i += 1000)
        line.replace(i, 6, "H'1F' ");
    put("huge.inc", line);
    std::string().swap(line);  // the child's peak counts the memory it was forked with
    put("tiny.inc", "list\n");
    const long tiny_peak_kib = qconv({"tiny"}).peak_kib;
    const auto result = qconv({"huge"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::string output = get("huge.def");
    EXPECT_EQ(output.find("\r\n"), output.size() - 2);
    EXPECT_EQ(output.find("H'"), std::string::npos);  // no piece boundary falls into a constant here
    EXPECT_EQ(output.size(), size - size / 1000 - 1 + 2);
#ifdef QCONV_CHECK_PEAK_MEMORY
    EXPECT_LT(result.peak_kib, tiny_peak_kib + 1024) << "tiny input: " << tiny_peak_kib << " KiB";
#else
    (void)tiny_peak_kib;
#endif
}

TEST_F(EndToEnd, LongLinesAreWrittenWhole)
{
    constexpr std::size_t piece = piece_size;  // bytes a read stores, the LF among them
    const std::string x(piece, 'x');
    struct long_case {
        const char* name;
        std::string input;
        std::string expected;
    };
    const long_case cases[] = {
        {"127 characters", std::string(127, 'y') + "\n", std::string(127, 'y') + "\r\n"},
        {"187 characters with a comment", "LABEL EQU 1 ; " + std::string(170, 'c') + " if\nendif\n",
         "LABEL =: 1 ; " + std::string(170, 'c') + " if\r\n.endif\r\n"},
        {"one short of a piece and its LF", x.substr(4) + " if\n", x.substr(4) + " .if\r\n"},
        {"a piece and its LF", x + "\nlist\n", x + "\r\n.list\r\n"},
        {"a piece and one more", x + "y\n", x + "y\r\n"},
        {"a piece at the end of the input", x, x + "\r\n"},
        {"a piece and then 0x1A", x + "\x1a" + "list\n", x + "\r\n"},
        {"a kept CR fills the piece", x.substr(1) + "\r\r\nlist\n", x.substr(1) + "\r\n.list\r\n"},
        {"CR LF ends a long line as LF does", x.substr(2) + "\r\nlist\r\n", x.substr(2) + "\r\n.list\r\n"},
        // each piece is converted on its own
        {"a keyword cut by the piece", x.substr(2) + " if\n", x.substr(2) + " if\r\n"},
        {"a comment goes on as code", ";" + x.substr(1) + " if\n", ";" + x.substr(1) + " .if\r\n"},
        {"three pieces", x + x + "H'1'\n", x + x + "0x1\r\n"},
    };
    for (const auto& c : cases) {
        reset();
        put("long.inc", c.input);
        const auto result = qconv({"long"});
        EXPECT_EQ(result.status, 0) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_TRUE(get("long.def") == c.expected) << c.name;  // not printed: the lines are long
    }
}

TEST_F(EndToEnd, LongLinesInExactCase)
{
    const std::string x(65531, 'x');  // and the keyword: 65,534 characters
    put("long.inc", x + " IF\n" + x + " If\n");
    EXPECT_EQ(qconv({"-z", "long"}).status, 0);
    EXPECT_TRUE(get("long.def") == x + " .IF\r\n" + x + " If\r\n");
}

TEST_F(EndToEnd, LastLineWithoutLineEndGetsOne)
{
    put("foo.inc", "list\nendif");
    EXPECT_EQ(qconv({"foo"}).status, 0);
    EXPECT_EQ(get("foo.def"), ".list\r\n.endif\r\n");
}

TEST_F(EndToEnd, EmptyInputGivesEmptyOutput)
{
    put("foo.inc", "");
    EXPECT_EQ(qconv({"foo"}).status, 0);
    EXPECT_EQ(files(), (file_map{{"foo.inc", ""}, {"foo.def", ""}}));
}

TEST_F(EndToEnd, Options)
{
    struct option_case {
        std::vector<std::string> arguments;
        const char* output;
    };
    const option_case cases[] = {
        {{"-z", "foo"}, ".list\r\nList\r\n"},      {{"-zZz", "foo"}, ".list\r\nList\r\n"},
        {{"foo"}, ".list\r\n.list\r\n"},           {{"-", "foo"}, ".list\r\n.list\r\n"},
        {{"-z", "-", "foo"}, ".list\r\nList\r\n"},
    };
    for (const auto& c : cases) {
        reset();
        put("foo.inc", "list\nList\n");
        const auto result = qconv(c.arguments);
        EXPECT_EQ(result.status, 0) << c.arguments[0];
        EXPECT_EQ(result.out, "\r\n") << c.arguments[0];
        EXPECT_EQ(result.err, "") << c.arguments[0];
        EXPECT_EQ(files(), (file_map{{"foo.inc", "list\nList\n"}, {"foo.def", c.output}})) << c.arguments[0];
    }
}

TEST_F(EndToEnd, CommandLineErrorsTouchNoFile)
{
    const std::string too_long(76, 'n');
    const std::string too_long_err = "File Specification " + too_long + " is too long.";
    struct usage_case {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    };
    const usage_case cases[] = {
        {{"foo", "-z"}, 3, usage_text},        {{"foo", "-"}, 3, usage_text},
        {{"foo", "bar", "-z"}, 3, usage_text}, {{"-z", "foo", "-Z", "bar"}, 3, usage_text},
        {{"-x", "foo"}, 3, usage_text},        {{"-zx", "foo"}, 3, usage_text},
        {{"foo", "-x"}, 3, usage_text},        {{"foo", too_long}, 3, too_long_err},
        {{too_long, "foo"}, 3, too_long_err},  {{too_long, "-x"}, 3, too_long_err},  // left to right
        {{"-x", too_long}, 3, usage_text},     {{"-z"}, 1, usage_text},
        {{"-z", "-"}, 1, usage_text},
    };
    const file_map before{{"foo.inc", "list\n"}, {"bar.inc", "if\n"}, {"bar.def", "old\n"}};
    for (const auto& c : cases) {
        reset(before);
        const auto result = qconv(c.arguments);
        const std::string row = testing::PrintToString(c.arguments);
        EXPECT_EQ(result.status, c.status) << row;
        EXPECT_EQ(result.out, "\r\n") << row;
        EXPECT_EQ(result.err, c.err) << row;
        EXPECT_EQ(files(), before) << row;
    }
}

TEST_F(EndToEnd, EveryFileArgumentIsConverted)
{
    struct files_case {
        std::vector<std::string> arguments;
        int status;
        std::string err;
        file_map outputs;  // besides the inputs, which never change
    };
    const files_case cases[] = {
        {{"a", "b", "c"}, 0, "", {{"a.def", ".list\r\n"}, {"b.def", ".if\r\n"}, {"c.def", ".list\r\n"}}},
        {{"-z", "a", "c"}, 0, "", {{"a.def", ".list\r\n"}, {"c.def", "List\r\n"}}},
        {{"a", "a"}, 0, "", {{"a.def", ".list\r\n"}}},
        // the first failure ends the run: what came before stays converted
        {{"a", "missing", "b"}, 3, "missing.inc: cannot open.\r\n", {{"a.def", ".list\r\n"}}},
        {{"a", "b.def", "b"}, 3, "b.def: cannot open.\r\n", {{"a.def", ".list\r\n"}}},
        {{"missing", "a"}, 3, "missing.inc: cannot open.\r\n", {}},
        // one output for two inputs is refused before any file is touched
        {{"a.inc", "a.asm"}, 3, "a.def: cannot write twice.\r\n", {}},
        {{"c", "b", "B.asm"}, 3, "B.def: cannot write twice.\r\n", {}},
        {{"c", "./a", "dir/../a.asm"}, 3, "dir/../a.def: cannot write twice.\r\n", {}},
        {{"a", "missing.asm", "missing"}, 3, "missing.asm: cannot open.\r\n", {{"a.def", ".list\r\n"}}},
        // the same input named twice is converted twice
        {{"a", "a.inc", "./a.inc"}, 0, "", {{"a.def", ".list\r\n"}}},
    };
    const file_map inputs{{"a.inc", "list\n"}, {"b.inc", "if\n"},    {"c.inc", "List\n"},
                          {"a.asm", "if\n"},   {"B.asm", "endif\n"}, {"dir/x", ""}};
    for (const auto& c : cases) {
        reset(inputs);
        const auto result = qconv(c.arguments);
        const std::string row = testing::PrintToString(c.arguments);
        EXPECT_EQ(result.status, c.status) << row;
        EXPECT_EQ(result.err, c.err) << row;
        file_map expected = inputs;
        expected.insert(c.outputs.begin(), c.outputs.end());
        EXPECT_EQ(files(), expected) << row;
    }
}

TEST_F(EndToEnd, FileNames)
{
    struct name_case {
        std::string argument;
        std::string input;
        std::string output;
    };
    const name_case cases[] = {
        {"foo", "foo.inc", "foo.def"},
        {"foo.asm", "foo.asm", "foo.def"},
        {"a.b.c", "a.b.c", "a.b.def"},
        {"dir.old/foo", "dir.old/foo.inc", "dir.old/foo.def"},
        {"foo.", trailing_dot_name, "foo.def"},
        {".cfg", ".cfg", ".def"},
        {"", ".inc", ".def"},
        {std::string(72, 'n') + ".xy", std::string(72, 'n') + ".xy", std::string(72, 'n') + ".def"},
        {std::string(75, 'n'), std::string(75, 'n') + ".inc", std::string(75, 'n') + ".def"},
    };
    for (const auto& c : cases) {
        reset();
        put(c.input, "list\n");
        const auto result = qconv({c.argument});
        EXPECT_EQ(result.status, 0) << c.argument;
        EXPECT_EQ(result.err, "") << c.argument;
        EXPECT_EQ(files(), (file_map{{c.input, "list\n"}, {c.output, ".list\r\n"}})) << c.argument;
    }
}

TEST_F(EndToEnd, TooLongArgumentIsRefusedWithoutLineEnd)
{
    const std::string argument(76, 'n');
    put(argument + ".inc", "list\n");
    const auto result = qconv({argument});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "\r\n");
    EXPECT_EQ(result.err, "File Specification " + argument + " is too long.");
    EXPECT_EQ(files().size(), 1u);
}

TEST_F(EndToEnd, LineFeedsInMessagesEndLinesAsEveryOther)
{
    // Standard error is a text stream: a LF in a name is written as CR LF.
    const std::string long_name = std::string(70, 'n') + "\n" + std::string(5, 'n');
    struct message_case {
        std::string argument;
        file_map start;
        const char* directory;  // made before the run, unless null
        std::string err;
    };
    const message_case cases[] = {
        {"x\ny", {}, nullptr, "x\r\ny.inc: cannot open.\r\n"},
        {long_name, {}, nullptr, "File Specification " + long_name.substr(0, 70) + "\r\n" + "nnnnn is too long."},
#ifndef _WIN32  // Windows names hold no LF
        {"x\ny", {{"x\ny.inc", "list\n"}}, "x\ny.def", "x\r\ny.def: cannot create.\r\n"},
        {"x\ny.def", {{"x\ny.def", "list\n"}}, nullptr, "x\r\ny.def: cannot overwrite input.\r\n"},
#endif
    };
    for (const auto& c : cases) {
        reset(c.start);
        if (c.directory != nullptr)
            fs::create_directory(folder / c.directory);
        const auto result = qconv({c.argument});
        EXPECT_EQ(result.status, 3) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(files(), c.start) << c.err;
    }
}

TEST_F(EndToEnd, FilesThatCannotBeOpened)
{
    struct open_case {
        const char* name;
        bool has_input;
        const char* directory;  // made before the run
        std::string err;
    };
    const open_case cases[] = {
        {"missing input", false, nullptr, "foo.inc: cannot open.\r\n"},
        {"input is a directory", false, "foo.inc", "foo.inc: cannot open.\r\n"},
        {"output name is a directory", true, "foo.def", "foo.def: cannot create.\r\n"},
    };
    for (const auto& c : cases) {
        reset();
        if (c.has_input)
            put("foo.inc", "list\n");
        if (c.directory != nullptr)
            fs::create_directory(folder / c.directory);
        const auto result = qconv({"foo"});
        EXPECT_EQ(result.status, 3) << c.name;
        EXPECT_EQ(result.out, "\r\n") << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
        const file_map expected = c.has_input ? file_map{{"foo.inc", "list\n"}} : file_map{};
        EXPECT_EQ(files(), expected) << c.name;
        EXPECT_EQ(fs::is_directory(folder / "foo.def"), c.has_input) << c.name;
    }
}

TEST_F(EndToEnd, NeverOverwritesAnInput)
{
    struct same_file_case {
        const char* name;
        std::vector<std::string> arguments;
        const char* link;  // made before the run to name target, unless null
        const char* target;
        bool symbolic;
        std::string err;
        file_map outputs;                 // besides the inputs, which never change
        const char* own_input = nullptr;  // an input besides x.inc and y.inc
    };
    const same_file_case cases[] = {
        {"input with the output extension",
         {"x.def"},
         nullptr,
         nullptr,
         false,
         "x.def: cannot overwrite input.\r\n",
         {},
         "x.def"},
        // what the names show refuses before any file is touched, on a file
        // system that tells case too
        {"input with the output extension in capitals",
         {"X.DEF"},
         nullptr,
         nullptr,
         false,
         "X.def: cannot overwrite input.\r\n",
         {},
         "X.DEF"},
        {"a later input is the output, named otherwise",
         {"y", "x", "./X.def"},
         nullptr,
         nullptr,
         false,
         "x.def: cannot overwrite input.\r\n",
         {},
         "X.def"},
        {"output is a hard link to its input",
         {"x"},
         "x.def",
         "x.inc",
         false,
         "x.def: cannot overwrite input.\r\n",
         {}},
        {"output is a hard link to an earlier input",
         {"x", "y"},
         "y.def",
         "x.inc",
         false,
         "y.def: cannot overwrite input.\r\n",
         {{"x.def", ".list\r\n"}}},
        {"output is a hard link to a later input",
         {"y", "x"},
         "y.def",
         "x.inc",
         false,
         "y.def: cannot overwrite input.\r\n",
         {}},
        {"a later argument names the output",
         {"x", "x.def"},
         nullptr,
         nullptr,
         false,
         "x.def: cannot overwrite input.\r\n",
         {{"x.def", ".list\r\n"}}},
#ifndef _WIN32
        {"output is a symbolic link to its input",
         {"x"},
         "x.def",
         "x.inc",
         true,
         "x.def: cannot overwrite input.\r\n",
         {}},
        {"output is a symbolic link to a later input",
         {"y", "x"},
         "y.def",
         "x.inc",
         true,
         "y.def: cannot overwrite input.\r\n",
         {}},
        // only identities show it, at the output's turn
        {"output is a symbolic link to an earlier output",
         {"y", "x"},
         "x.def",
         "y.def",
         true,
         "x.def: cannot write twice.\r\n",
         {{"y.def", ".if\r\n"}}},
#endif
    };
    for (const auto& c : cases) {
        file_map inputs{{"x.inc", "list\n"}, {"y.inc", "if\n"}};
        if (c.own_input != nullptr)
            inputs[c.own_input] = "list\n";
        reset(inputs);
        if (c.link != nullptr) {
            if (c.symbolic)
                fs::create_symlink(c.target, folder / c.link);
            else
                fs::create_hard_link(folder / c.target, folder / c.link);
        }
        const auto result = qconv(c.arguments);
        EXPECT_EQ(result.status, 3) << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
        file_map expected = inputs;
        expected.insert(c.outputs.begin(), c.outputs.end());
        if (c.link != nullptr && !c.symbolic)
            expected[c.link] = inputs[c.target];
        EXPECT_EQ(files(), expected) << c.name;
    }
}

TEST_F(EndToEnd, AnOutputThatExistsBeforeTheRunIsNoInputOfIt)
{
    // foo.def is an input named on the command line: it is never overwritten.
    put("foo.inc", "list\n");
    put("foo.def", "old\n");
    const auto result = qconv({"foo", "foo.def"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "foo.def: cannot overwrite input.\r\n");
    EXPECT_EQ(files(), (file_map{{"foo.inc", "list\n"}, {"foo.def", "old\n"}}));
}

#ifdef _WIN32
TEST_F(EndToEnd, DriveLettersAndBackslashes)
{
    const char* const arguments[] = {"C:dir.old\\foo", "dir.old\\foo"};
    for (const char* argument : arguments) {
        reset();
        put("dir.old/foo.inc", "list\n");
        const auto result = qconv({argument});
        EXPECT_EQ(result.status, 0) << argument;
        EXPECT_EQ(result.err, "") << argument;
        EXPECT_EQ(files(), (file_map{{"dir.old/foo.inc", "list\n"}, {"dir.old/foo.def", ".list\r\n"}})) << argument;
    }
}

TEST_F(EndToEnd, CtrlCLeavesNoCutOutputUnderAnotherLink)
{
    // The console handler runs beside the thread that converts: a write of
    // that thread after the emptying would leave a cut output under the
    // output's other hard link, the name that stays.
    std::string big;
    while (big.size() < (64U << 20))
        big += "LABEL equ H'1F' ; a comment\n";
    reset({{"big.inc", big}, {"other.def", "old\n"}});
    fs::create_hard_link(folder / "other.def", folder / "big.def");
    // A console of its own, which it keeps: Ctrl-C goes to every process of
    // a console, and under wine later runs fail once it is freed.
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    std::wstring command = L"\"" + fs::path(built_program()).wstring() + L"\" big";
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.wstring().c_str(),
                               &start, &process));
    // This process ignores Ctrl-C only now: a child would inherit that.
    SetConsoleCtrlHandler(nullptr, TRUE);
    // Once a megabyte is written, and long before the run ends.
    for (int waited = 0; waited < 20000 && fs::file_size(folder / "other.def") < (1U << 20); ++waited)
        Sleep(1);
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    WaitForSingleObject(process.hProcess, 60000);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    SetConsoleCtrlHandler(nullptr, FALSE);
    EXPECT_EQ(status, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    EXPECT_FALSE(fs::exists(folder / "big.def"));
    EXPECT_EQ(fs::file_size(folder / "other.def"), 0U);
}

#ifdef QCONV_HOST_LINKS
TEST_F(EndToEnd, FilesThatOnlyTheHostCanMake)
{
    // Links to the host's null device and to a file whose reading fails
    // (a process's own memory at offset 0), which no Windows program can
    // make. A device has no identity and is written as it is; an output
    // whose conversion failed is removed.
    struct host_case {
        const char* folder;
        bool put_input;
        int status;
        std::string err;
    };
    const host_case cases[] = {
        {"null_device", true, 0, ""},
        {"read_error", false, 3, "x.inc: cannot read.\r\n"},
    };
    for (const auto& c : cases) {
        const fs::path there = fs::path(QCONV_HOST_LINKS) / c.folder;
        if (c.put_input)
            std::ofstream(there / "x.inc", std::ios::binary) << "list\n";
        const auto result = run_program(setting("QCONV_RUNNER", QCONV_RUNNER), setting("QCONV_BINARY", QCONV_BINARY),
                                        {"x"}, there.string());
        if (c.put_input)
            fs::remove(there / "x.inc");
        EXPECT_EQ(result.status, c.status) << c.folder;
        EXPECT_EQ(result.err, c.err) << c.folder;
        if (!c.put_input) {
            EXPECT_FALSE(fs::exists(there / "x.def")) << c.folder;
        }
    }
}
#endif

// A name in UTF-8 as a path, whatever the code page.
fs::path utf8_path(const std::string& name)
{
    return fs::path(std::u8string(name.begin(), name.end()));
}

TEST_F(EndToEnd, NamesOutsideTheCodePageReachTheirOwnFiles)
{
    // Each name reaches its own file, never the one the code page would
    // make of it (O of Greek Omega); a message names it in UTF-8 in a file;
    // and it is as long as its UTF-8 bytes, as on every platform.
    const std::string omega = "\xCE\xA9";
    std::string longest;  // 75 bytes
    for (int i = 0; i < 37; ++i)
        longest += omega;
    const std::string names[] = {omega, "\xD0\x96\xD1\x83\xD0\xBA", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80",
                                 longest + "x"};
    for (const std::string& name : names) {
        reset({{"O.inc", "if\n"}});
        std::ofstream(folder / utf8_path(name + ".inc"), std::ios::binary) << "list\n";
        const auto result = qconv({name});
        EXPECT_EQ(result.status, 0) << name;
        EXPECT_EQ(result.err, "") << name;
        std::ifstream output(folder / utf8_path(name + ".def"), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(output), {}), ".list\r\n") << name;
        EXPECT_FALSE(fs::exists(folder / "O.def")) << name;
    }
    reset({{"O.inc", "if\n"}});
    const auto missing = qconv({omega});
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.err, omega + ".inc: cannot open.\r\n");
    const auto too_long = qconv({longest + omega});
    EXPECT_EQ(too_long.status, 3);
    EXPECT_EQ(too_long.err, "File Specification " + longest + omega + " is too long.");
    EXPECT_FALSE(fs::exists(folder / "O.def"));
}

TEST_F(EndToEnd, CaseFoldedNameIsTheSameFile)
{
    put("x.def", "list\n");
    const auto result = qconv({"x.DEF"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "x.def: cannot overwrite input.\r\n");
    EXPECT_EQ(files(), (file_map{{"x.def", "list\n"}}));
}
#else
TEST_F(EndToEnd, FullDiskIsAFailure)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    put("foo.inc", "list\n");
    fs::create_symlink("/dev/full", folder / "foo.def");
    const auto result = qconv({"foo"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "\r\n");
    EXPECT_EQ(result.err, "foo.def: cannot write.\r\n");
    EXPECT_EQ(get("foo.inc"), "list\n");
}

TEST_F(EndToEnd, AnOutputLinkedDuringTheRunIsRefused)
{
    // The first input is a FIFO: while qconv waits on it, the second
    // output becomes a link to the third input, after qconv has looked at
    // the names. The open output is checked, not its name.
    ASSERT_EQ(mkfifo((folder / "a.inc").c_str(), 0600), 0);
    put("c.inc", "if\n");
    std::thread writer([this] {
        const int fd = open_fifo_when_read((folder / "a.inc").string());
        ASSERT_GE(fd, 0) << "qconv did not open a.inc";
        fs::create_hard_link(folder / "c.inc", folder / "b.def");
        put("b.inc", "list\n");
        const std::string text = "list\n";
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
    });
    const auto result = qconv({"a", "b", "c"});
    writer.join();
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "b.def: cannot overwrite input.\r\n");
    EXPECT_EQ(get("a.def"), ".list\r\n");
    EXPECT_EQ(get("c.inc"), "if\n");
    EXPECT_FALSE(fs::exists(folder / "c.def"));
}

TEST_F(EndToEnd, ClosedStandardOutputIsNoFailure)
{
    put("foo.inc", "list\n");
    const auto result = qconv_with({.closed_pipe = true}, {"foo"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(get("foo.def"), ".list\r\n");
}

TEST_F(EndToEnd, AnInputHiddenFromTheCheckStopsTheRun)
{
    // a.def is a hard link to d/b.inc. When the identity of d/b.inc cannot
    // be taken, the check cannot tell that a.def is an input: the run stops
    // before it touches any file.
    const bool has_strace = std::system("strace -o /dev/null true > /dev/null 2>&1") == 0;
    const std::string binary = setting("QCONV_BINARY", QCONV_BINARY);
    struct hidden_case {
        const char* name;
        bool search_denied;  // d may not be searched; otherwise an I/O error is injected
    };
    const hidden_case cases[] = {{"a folder that may not be searched", true}, {"an I/O error", false}};
    const std::string no_unprivileged_run = unprivileged_run_unavailable();
    for (const auto& c : cases) {
        if (c.search_denied && !no_unprivileged_run.empty())
            continue;  // skipped below
        if (!c.search_denied && !has_strace) {
            ADD_FAILURE() << "no strace to inject the I/O error with (Debian package strace)";
            continue;
        }
        reset({{"a.inc", "list\n"}, {"d/b.inc", "precious\r\n"}});
        fs::create_hard_link(folder / "d/b.inc", folder / "a.def");
        const file_map before = files();
        program_result result{};
        if (c.search_denied) {
            // Permissions hold no one back who is root: the run is nobody's,
            // in a folder that is nobody's.
            if (geteuid() == 0) {
                for (const auto& path : {folder, folder / "a.inc", folder / "a.def", folder / "d"})
                    ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0) << path;
            }
            fs::permissions(folder / "d", fs::perms::none);
            result = qconv_with({.unprivileged = true}, {"a", "d/b"});
            fs::permissions(folder / "d", fs::perms::owner_all);
        } else {
            // A sanitizer's leak check cannot run under strace, which traces.
            // strace starts the runner, if any, which starts qconv: -f follows.
            const std::string sanitizer = "ASAN_OPTIONS=" + setting("ASAN_OPTIONS", "") + ":detect_leaks=0";
            std::vector<std::string> command{sanitizer,   "strace", "-qqq",    "-f", "-o",
                                             "/dev/null", "-P",     "d/b.inc", "-e", "inject=%%stat:error=EIO"};
            for (const auto& word : runner_words(setting("QCONV_RUNNER", QCONV_RUNNER)))
                command.push_back(word);
            command.insert(command.end(), {binary, "a", "d/b"});
            result = run_program_in({}, "env", command, folder.string());
            // strace says how it resolved the path, whatever it is told.
            if (result.err.starts_with("strace: "))
                result.err.erase(0, result.err.find('\n') + 1);
        }
        EXPECT_EQ(result.status, 3) << c.name;
        EXPECT_EQ(result.err, "d/b.inc: cannot open.\r\n") << c.name;
        EXPECT_EQ(files(), before) << c.name;
    }
    if (!no_unprivileged_run.empty())
        GTEST_SKIP() << "the folder that may not be searched: " << no_unprivileged_run;
}

TEST_F(EndToEnd, AFileSizeLimitIsAFailedWrite)
{
    // As ulimit -f 100 sets it. Standard output past it goes unnoticed, as
    // any failed write there does.
    constexpr long limit = 100 * 1024;
    std::string big;
    while (big.size() <= limit)
        big += "list\n";
    struct limit_case {
        const char* name;
        std::string input;
        std::size_t output_before;
        int status;
        std::string err;
        std::string output;
    };
    const limit_case cases[] = {
        {"the output", big, 0, 3, "a.def: cannot write.\r\n", ""},
        {"standard output", "list\n", 2 * limit, 0, "", ".list\r\n"},
    };
    for (const auto& c : cases) {
        reset({{"a.inc", c.input}});
        const auto result = qconv_with({.file_size_limit = limit, .output_before = c.output_before}, {"a"});
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
        EXPECT_EQ(get("a.inc"), c.input) << c.name;
        if (c.status == 0)
            EXPECT_EQ(get("a.def"), c.output) << c.name;
        else
            EXPECT_FALSE(fs::exists(folder / "a.def")) << c.name;  // no cut output is left
    }
}

TEST_F(EndToEnd, ACutOutputThatCannotBeRemovedIsEmptied)
{
    // The file-size limit cuts the output; what its name cannot take away,
    // emptying it through the open output does: the file behind a symbolic
    // link, another hard link, an output in a folder the run may not write.
    // The file the run made behind a symbolic link to no file goes.
    constexpr long limit = 100 * 1024;
    std::string big;
    while (big.size() <= limit)
        big += "list\n";
    enum class output { symbolic_link, link_to_none, hard_link, unwritable_folder };
    struct cut_case {
        const char* name;
        output kind;
        size_map after;
    };
    const cut_case cases[] = {
        {"a symbolic link", output::symbolic_link, {{"a.inc", big.size()}, {"target.def", 0}}},
        {"a symbolic link to no file", output::link_to_none, {{"a.inc", big.size()}}},
        {"a hard link", output::hard_link, {{"a.inc", big.size()}, {"other.def", 0}}},
        {"in a folder that may not be written", output::unwritable_folder, {{"a.inc", big.size()}, {"a.def", 0}}},
    };
    const std::string no_unprivileged_run = unprivileged_run_unavailable();
    for (const auto& c : cases) {
        if (c.kind == output::unwritable_folder && !no_unprivileged_run.empty())
            continue;  // skipped below
        reset({{"a.inc", big}});
        if (c.kind == output::symbolic_link || c.kind == output::link_to_none) {
            if (c.kind == output::symbolic_link)
                put("target.def", "old\n");
            fs::create_symlink("target.def", folder / "a.def");
        } else {
            put("a.def", "old\n");
        }
        if (c.kind == output::hard_link)
            fs::create_hard_link(folder / "a.def", folder / "other.def");
        const bool unprivileged = c.kind == output::unwritable_folder;
        if (unprivileged) {
            // nobody's files in a folder that nobody may search, not write
            if (geteuid() == 0) {
                for (const auto& path : {folder / "a.inc", folder / "a.def"})
                    ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0) << path;
            }
            fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
            if (geteuid() != 0)
                fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
        }
        const auto result = qconv_with({.file_size_limit = limit, .unprivileged = unprivileged}, {"a"});
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        EXPECT_EQ(result.status, 3) << c.name;
        EXPECT_EQ(result.err, "a.def: cannot write.\r\n") << c.name;
        EXPECT_EQ(file_sizes(), c.after) << c.name;
    }
    if (!no_unprivileged_run.empty())
        GTEST_SKIP() << "the folder that may not be written: " << no_unprivileged_run;
}

TEST_F(EndToEnd, AnOutputWhoseGuardCannotBeSetUpIsRefusedUntouched)
{
    // With five descriptors, the input and the output take the last two:
    // none is left for the duplicate that would empty a failed output, so
    // the output is refused before a byte of it is written, and the file
    // behind a link or another hard link keeps what it held.
    if (!setting("QCONV_RUNNER", QCONV_RUNNER).empty())
        GTEST_SKIP() << "an emulator holds descriptors of its own";
    constexpr long limit = 100 * 1024;
    std::string big;
    while (big.size() <= limit)
        big += "list\n";
    enum class output { none, symbolic_link, hard_link };
    struct guard_case {
        const char* name;
        output kind;
        size_map after;  // "old\n" is 4 bytes
    };
    const guard_case cases[] = {
        {"a new output", output::none, {{"a.inc", big.size()}}},
        {"a symbolic link", output::symbolic_link, {{"a.inc", big.size()}, {"target.def", 4}}},
        {"a hard link", output::hard_link, {{"a.inc", big.size()}, {"a.def", 4}, {"other.def", 4}}},
    };
    for (const auto& c : cases) {
        reset({{"a.inc", big}});
        if (c.kind == output::symbolic_link) {
            put("target.def", "old\n");
            fs::create_symlink("target.def", folder / "a.def");
        } else if (c.kind == output::hard_link) {
            put("a.def", "old\n");
            fs::create_hard_link(folder / "a.def", folder / "other.def");
        }
        const auto result = qconv_with({.file_size_limit = limit, .open_files_limit = 5}, {"a"});
        EXPECT_EQ(result.status, 3) << c.name;
        EXPECT_EQ(result.err, "a.def: cannot create.\r\n") << c.name;
        EXPECT_EQ(file_sizes(), c.after) << c.name;
    }
}

TEST_F(EndToEnd, TheFileMadeBehindLinksToNoFileGoesAgain)
{
    // A chain of links, and a link whose target is longer than any name:
    // the file made at the end of them goes after a failed conversion (the
    // file-size limit) and after a signal (while the input, a FIFO, waits),
    // and the links lead to no file again.
    constexpr long limit = 100 * 1024;
    std::string big;
    while (big.size() <= limit)
        big += "list\n";
    const std::string long_target = std::string(300, '/').insert(0, ".") + "t.def";  // ./////...t.def
    struct link_case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // target, link
        bool signal;
    };
    const link_case cases[] = {
        {"a chain, failed", {{"t.def", "l1"}, {"l1", "x.def"}}, false},
        {"a chain, interrupted", {{"t.def", "l1"}, {"l1", "x.def"}}, true},
        {"a chain through a folder, failed", {{"../t.def", "sub/l1"}, {"sub/l1", "x.def"}}, false},
        {"a long target, failed", {{long_target, "x.def"}}, false},
        {"a long target, interrupted", {{long_target, "x.def"}}, true},
    };
    for (const auto& c : cases) {
        reset({{"x.inc", big}});
        fs::create_directory(folder / "sub");
        for (const auto& [target, link] : c.links)
            fs::create_symlink(target, folder / link);
        program_result result{};
        if (c.signal) {
            fs::remove(folder / "x.inc");
            ASSERT_EQ(mkfifo((folder / "x.inc").c_str(), 0600), 0);
            result = qconv_with({.fifo = "x.inc", .fifo_bytes = big, .held_signal = SIGTERM}, {"x"});
        } else {
            result = qconv_with({.file_size_limit = limit}, {"x"});
        }
        EXPECT_EQ(result.status, c.signal ? 128 + SIGTERM : 3) << c.name;
        EXPECT_EQ(result.err, c.signal ? "" : "x.def: cannot write.\r\n") << c.name;
        EXPECT_FALSE(fs::exists(folder / "t.def")) << c.name;
        for (const auto& [target, link] : c.links)
            EXPECT_EQ(fs::read_symlink(folder / link), target) << c.name;
    }
}

TEST_F(EndToEnd, TwoRunsWritingOneOutputLeaveOneConversionWhole)
{
    // qconv a.inc and qconv a.asm, started together, both write a.def: the
    // second waits for the first, and a.def is one of the conversions. Also
    // where the run that made a.def is the one that waits (strace holds its
    // lock back): it empties what the other wrote meanwhile.
    std::string inc;
    std::string asm_text;
    std::string inc_converted;
    std::string asm_converted;
    while (inc.size() < (4u << 20)) {
        inc += "LABEL equ H'1F' ; a comment\n";
        inc_converted += "LABEL =: 0x1F ; a comment\r\n";
        asm_text += "list\n";
        asm_converted += ".list\r\n";
    }
    put("a.inc", inc);
    put("a.asm", asm_text);
    const std::string program = program_for_shell();
    const std::string both = program + " a.inc & first=$!; " + program + " a.asm; second=$?; wait $first; " +
                             "[ $? -eq 0 ] && [ $second -eq 0 ]";
    // A sanitizer's leak check cannot run under strace, which traces.
    const std::string maker_waits = "ASAN_OPTIONS=" + setting("ASAN_OPTIONS", "") +
                                    ":detect_leaks=0 strace -f -qqq -o /dev/null -e inject=flock:delay_enter=1000000 " +
                                    program + " a.asm & first=$!; sleep 0.3; " + program + " a.inc; second=$?; " +
                                    "wait $first; [ $? -eq 0 ] && [ $second -eq 0 ]";
    for (int run = 0; run < 11; ++run) {
        if (run == 10)
            fs::remove(folder / "a.def");
        const auto result = run_program_in({}, "sh", {"-c", run < 10 ? both : maker_waits}, folder.string());
        EXPECT_EQ(result.status, 0) << run;
        const std::string output = get("a.def");
        EXPECT_TRUE(output == (run < 10 ? inc_converted : asm_converted) || (run < 10 && output == asm_converted))
            << run << ": " << output.size() << " bytes";
    }
}

TEST_F(EndToEnd, ARunThatWaitsForTheLockOfAFileItMadeStillEndsBySignal)
{
    // The first run makes a.def and waits to take its lock (strace holds it
    // back); meanwhile a second run opens a.def, locks it and waits for its
    // input, a FIFO (which only the shell holds open for writing). SIGTERM
    // ends the first at once, and a.def is left to the second run, which
    // writes it whole.
    if (std::system("strace -o /dev/null true > /dev/null 2>&1") != 0) {
        ADD_FAILURE() << "no strace to hold the lock back with (Debian package strace)";
        return;
    }
    put("a.inc", "if\n");
    ASSERT_EQ(mkfifo((folder / "a.asm").c_str(), 0600), 0);
    const std::string program = program_for_shell();
    // A sanitizer's leak check cannot run under strace, which traces.
    const std::string script =
        "exec 3<>a.asm; ASAN_OPTIONS=" + setting("ASAN_OPTIONS", "") +
        ":detect_leaks=0 strace -f -qqq -o /dev/null -e inject=flock:delay_enter=1500000:when=1 sh -c "
        "'echo $$ > first.pid; exec " +
        program + " a.inc' 3>&- & first=$!; while [ ! -e a.def ]; do sleep 0.05; done; " + program +
        " a.asm 3>&- & second=$!; sleep 2.5; kill -TERM $(cat first.pid); i=0; "
        "while kill -0 $(cat first.pid) 2> /dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done; "
        "kill -0 $(cat first.pid) 2> /dev/null && echo 'still running' >&2; "
        "echo list >&3; exec 3>&-; wait $second; echo \"second $?\" >&2; wait $first; echo \"first $?\" >&2";
    const auto result = run_program_in({}, "sh", {"-c", script}, folder.string());
    EXPECT_EQ(result.err.find("still running"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("second 0\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("first " + std::to_string(128 + SIGTERM) + "\n"), std::string::npos) << result.err;
    EXPECT_EQ(get("a.def"), ".list\r\n");
}

TEST_F(EndToEnd, AnOutputRemovedWhileARunWaitsForItsLockIsMadeAgain)
{
    // The first run makes a.def and waits for its input, a FIFO (which only
    // the shell holds open for writing); the second waits for the lock of
    // a.def. SIGTERM ends the first, which removes a.def: the second writes
    // its conversion to a new a.def, not to the file no name reaches.
    put("a.inc", "if\n");
    ASSERT_EQ(mkfifo((folder / "a.asm").c_str(), 0600), 0);
    const std::string program = program_for_shell();
    const std::string script = "exec 3<>a.asm; " + program +
                               " a.asm 3>&- & first=$!; while [ ! -e a.def ]; do sleep 0.05; done; " + program +
                               " a.inc 3>&- & second=$!; sleep 0.5; kill -TERM $first; wait $first; "
                               "echo \"first $?\" >&2; wait $second; echo \"second $?\" >&2";
    const auto result = run_program_in({}, "sh", {"-c", script}, folder.string());
    EXPECT_NE(result.err.find("first " + std::to_string(128 + SIGTERM) + "\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("second 0\n"), std::string::npos) << result.err;
    EXPECT_EQ(get("a.def"), ".if\r\n");
}

TEST_F(EndToEnd, FilesDatedPast2038AndPast2262ConvertAsAnyOther)
{
    // On 32-bit systems too, and without a time that overflows.
    struct time_case {
        const char* name;
        std::int64_t seconds;
    };
    const time_case cases[] = {{"2040", 2'208'988'800}, {"2300", 10'413'792'000}};
    for (const auto& c : cases) {
        reset({{"t.inc", "list\n"}, {"u.inc", "if\n"}, {"u.def", "old\n"}});
        const timespec times[2] = {{static_cast<time_t>(c.seconds), 0}, {static_cast<time_t>(c.seconds), 0}};
        for (const char* name : {"t.inc", "u.inc", "u.def"})
            ASSERT_EQ(utimensat(AT_FDCWD, (folder / name).c_str(), times, 0), 0) << name;
        const auto result = qconv({"t", "u"});
        EXPECT_EQ(result.status, 0) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_EQ(get("t.def"), ".list\r\n") << c.name;
        EXPECT_EQ(get("u.def"), ".if\r\n") << c.name;
    }
}

TEST_F(EndToEnd, AWriteThatWritesNothingIsAFailedWrite)
{
    // strace makes write() return 0 without an error; no loop may wait for
    // progress that never comes. strace resolves -P when it starts, so the
    // output exists beforehand.
    if (std::system("strace -o /dev/null true > /dev/null 2>&1") != 0) {
        ADD_FAILURE() << "no strace to inject the write with (Debian package strace)";
        return;
    }
    struct zero_write_case {
        const char* name;
        std::vector<std::string> injection;
        int status;
        std::string err;
        const char* output;  // null when none may be left
    };
    const zero_write_case cases[] = {
        {"the output", {"-P", "x.def", "-e", "inject=write:retval=0"}, 3, "x.def: cannot write.\r\n", nullptr},
        // standard output ends as a closed one does
        {"standard output", {"-e", "inject=write:retval=0:when=1"}, 0, "", ".list\r\n"},
    };
    const std::string binary = setting("QCONV_BINARY", QCONV_BINARY);
    for (const auto& c : cases) {
        reset({{"x.inc", "list\n"}, {"x.def", "old\n"}});
        // A sanitizer's leak check cannot run under strace, which traces.
        std::vector<std::string> arguments{"ASAN_OPTIONS=" + setting("ASAN_OPTIONS", "") + ":detect_leaks=0", "strace",
                                           "-qqq", "-o", "/dev/null"};
        arguments.insert(arguments.end(), c.injection.begin(), c.injection.end());
        for (const auto& word : runner_words(setting("QCONV_RUNNER", QCONV_RUNNER)))
            arguments.push_back(word);
        arguments.insert(arguments.end(), {binary, "x"});
        auto result = run_program_in({}, "env", arguments, folder.string());
        if (result.err.starts_with("strace: "))  // how it resolved the path
            result.err.erase(0, result.err.find('\n') + 1);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
        EXPECT_EQ(get("x.inc"), "list\n") << c.name;
        if (c.output != nullptr)
            EXPECT_EQ(get("x.def"), c.output) << c.name;
        else
            EXPECT_FALSE(fs::exists(folder / "x.def")) << c.name;
    }
}

TEST_F(EndToEnd, AnInterruptedRunLeavesNoCutOutput)
{
    // The second input is a FIFO: the signal comes while qconv waits on it,
    // with much of the output written. The output converted before stays.
    const std::string line = "LABEL equ H'1F' ; a comment\n";
    const std::string converted = "LABEL =: 0x1F ; a comment\r\n";
    std::string big;
    std::size_t lines = 0;
    for (; big.size() < (1u << 20); ++lines)
        big += line;
    struct signal_case {
        const char* name;
        int signal_number;
        bool ignored;  // when the run begins, as under nohup
    };
    const signal_case cases[] = {
        {"SIGTERM", SIGTERM, false},
        {"SIGINT", SIGINT, false},
        {"SIGHUP", SIGHUP, false},
        {"SIGQUIT", SIGQUIT, false},
        {"SIGXCPU", SIGXCPU, false},
        {"SIGABRT", SIGABRT, false},
        {"SIGTERM under nohup", SIGTERM, true},
    };
    for (const auto& c : cases) {
        reset({{"a.inc", "list\n"}, {"b.def", "old\n"}});
        ASSERT_EQ(mkfifo((folder / "b.inc").c_str(), 0600), 0);
        auto result = qconv_with(
            {.fifo = "b.inc", .fifo_bytes = big, .held_signal = c.signal_number, .held_signal_ignored = c.ignored},
            {"a", "b"});
        // qemu-user tells of a signal that would dump core, as a shell does.
        if (result.err.starts_with("qemu: uncaught target signal"))
            result.err.erase(0, result.err.find('\n') + 1);
        EXPECT_EQ(result.status, c.ignored ? 0 : 128 + c.signal_number) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_EQ(get("a.def"), ".list\r\n") << c.name;
        if (c.ignored)
            EXPECT_EQ(get("b.def").size(), lines * converted.size()) << c.name;
        else
            EXPECT_FALSE(fs::exists(folder / "b.def")) << c.name;
    }
}

TEST_F(EndToEnd, AnOutputInterruptedOrFailingAsItIsOpenedIsNotLeft)
{
    // strace sends the signal, or fails the call, as qconv opens the output
    // or first looks at it: a new output goes, an old one is not emptied
    // yet, and a FIFO that waits for its reader does not hold the signal
    // back; the file that a symbolic link to no file leads to goes as a new
    // output does. -P
    // takes a new output's full name, which strace cannot resolve before it
    // exists.
    if (std::system("strace -o /dev/null true > /dev/null 2>&1") != 0) {
        ADD_FAILURE() << "no strace to send the signal with (Debian package strace)";
        return;
    }
    enum class before { none, file, fifo, link_to_none };
    struct opening_case {
        const char* name;
        const char* injection;
        int status;
        const char* err;
        before output;
    };
    const opening_case cases[] = {
        {"SIGTERM, new output", "inject=%%stat:signal=TERM:when=1", 128 + SIGTERM, "", before::none},
        {"SIGINT, new output", "inject=%%stat:signal=INT:when=1", 128 + SIGINT, "", before::none},
        {"SIGTERM, old output", "inject=%%stat:signal=TERM:when=1", 128 + SIGTERM, "", before::file},
        {"SIGINT, output a FIFO", "inject=openat:signal=INT:when=1", 128 + SIGINT, "", before::fifo},
        {"SIGTERM, output a link to no file", "inject=%%stat:signal=TERM:when=1", 128 + SIGTERM, "",
         before::link_to_none},
        // a new output whose identity cannot be had cannot be named for removal
        {"new output, its facts an I/O error", "inject=%%stat:error=EIO", 3, "x.def: cannot create.\r\n", before::none},
    };
    const std::string binary = setting("QCONV_BINARY", QCONV_BINARY);
    for (const auto& c : cases) {
        reset({{"x.inc", "list\n"}});
        if (c.output == before::file)
            put("x.def", "old\n");
        if (c.output == before::fifo) {
            ASSERT_EQ(mkfifo((folder / "x.def").c_str(), 0600), 0);
        }
        if (c.output == before::link_to_none)
            fs::create_symlink("t.def", folder / "x.def");
        const std::string traced = c.output == before::none           ? (fs::canonical(folder) / "x.def").string()
                                   : c.output == before::link_to_none ? (fs::canonical(folder) / "t.def").string()
                                                                      : std::string("x.def");
        // A sanitizer's leak check cannot run under strace, which traces; a
        // run that waits for ever is ended.
        const std::string sanitizer = "ASAN_OPTIONS=" + setting("ASAN_OPTIONS", "") + ":detect_leaks=0";
        std::vector<std::string> command{sanitizer, "timeout",   "-s", "KILL", "20", "strace",   "-qqq",
                                         "-o",      "/dev/null", "-P", traced, "-e", c.injection};
        for (const auto& word : runner_words(setting("QCONV_RUNNER", QCONV_RUNNER)))
            command.push_back(word);
        command.insert(command.end(), {binary, "x"});
        auto result = run_program_in({}, "env", command, folder.string());
        if (result.err.starts_with("strace: "))  // how it resolved the path
            result.err.erase(0, result.err.find('\n') + 1);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
        EXPECT_EQ(get("x.inc"), "list\n") << c.name;
        if (c.output == before::none)
            EXPECT_FALSE(fs::exists(folder / "x.def")) << c.name;
        else if (c.output == before::file)
            EXPECT_EQ(get("x.def"), "old\n") << c.name;
        else if (c.output == before::fifo)
            EXPECT_TRUE(fs::is_fifo(folder / "x.def")) << c.name;
        else
            EXPECT_FALSE(fs::exists(folder / "t.def")) << c.name;
    }
}

TEST_F(EndToEnd, ANewOutputIsReadByNoMoreThanItsInput)
{
    // The input's read and write bits, and the owner's, less the umask; an
    // output that exists keeps its own. As nobody too, whom permissions
    // hold: the output of a read-only input can be written again.
    struct mode_case {
        fs::perms input;
        int umask;
        int existing_output;  // the mode of an output made before, or -1 for none
        bool unprivileged;
        fs::perms output;
    };
    using enum fs::perms;
    const std::string no_unprivileged_run = unprivileged_run_unavailable();
    const mode_case cases[] = {
        {owner_read | owner_write, 022, -1, false, owner_read | owner_write},
        {owner_read | group_read | others_read, 022, -1, false, owner_read | owner_write | group_read | others_read},
        {owner_read | group_read | others_read, 022, -1, true, owner_read | owner_write | group_read | others_read},
        {owner_read | owner_write | group_all | others_all, 002, -1, false,
         owner_read | owner_write | group_read | group_write | others_read},
        {owner_read | group_read | others_read, 077, -1, false, owner_read | owner_write},
        {owner_read | owner_write, 022, 0644, false, owner_read | owner_write | group_read | others_read},
    };
    for (const auto& c : cases) {
        const std::string row = std::to_string(static_cast<int>(c.input)) + " umask " + std::to_string(c.umask);
        if (c.unprivileged && !no_unprivileged_run.empty())
            continue;  // skipped below
        reset({{"m.inc", "list\n"}});
        if (c.existing_output >= 0) {
            put("m.def", "old\n");
            fs::permissions(folder / "m.def", static_cast<fs::perms>(c.existing_output));
        }
        fs::permissions(folder / "m.inc", c.input);
        if (c.unprivileged && geteuid() == 0) {
            // nobody's input, of nobody's group, which its output keeps
            for (const auto& path : {folder, folder / "m.inc"})
                ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0) << path;
        }
        const run_setting run{.unprivileged = c.unprivileged, .umask = c.umask};
        // Twice: the second run writes the output the first made.
        for (int i = 0; i < 2; ++i) {
            const auto result = qconv_with(run, {"m"});
            EXPECT_EQ(result.status, 0) << row;
            EXPECT_EQ(result.err, "") << row;
        }
        EXPECT_EQ(get("m.def"), ".list\r\n") << row;
        EXPECT_EQ(fs::status(folder / "m.def").permissions(), c.output) << row;
    }
    if (!no_unprivileged_run.empty())
        GTEST_SKIP() << "the rows run as nobody: " << no_unprivileged_run;
}

TEST_F(EndToEnd, ANewOutputHasGroupBitsOnlyForItsInputsGroup)
{
    // Root gives a new output its input's group; nobody, who may not, takes
    // the group bits away instead. An output without group bits keeps its
    // group.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the input a group that the run's user is not in";
    constexpr gid_t other_group = 12345;
    struct group_case {
        const char* name;
        bool unprivileged;
        fs::perms input;
        fs::perms output;
        gid_t output_group;
    };
    using enum fs::perms;
    const group_case cases[] = {
        {"root", false, owner_read | owner_write | group_read, owner_read | owner_write | group_read, other_group},
        {"root, no group bits", false, owner_read | owner_write | others_read, owner_read | owner_write | others_read,
         0},
        {"nobody", true, owner_read | owner_write | group_read | group_write | others_read,
         owner_read | owner_write | others_read, nobody},
    };
    const std::string no_unprivileged_run = unprivileged_run_unavailable();
    for (const auto& c : cases) {
        if (c.unprivileged && !no_unprivileged_run.empty())
            continue;  // skipped below
        reset({{"g.inc", "list\n"}});
        fs::permissions(folder / "g.inc", c.input);
        const uid_t owner = c.unprivileged ? nobody : 0;
        for (const auto& path : {folder, folder / "g.inc"})
            ASSERT_EQ(chown(path.c_str(), owner, path == folder ? owner : other_group), 0) << path;
        const auto result = qconv_with({.unprivileged = c.unprivileged, .umask = 022}, {"g"});
        EXPECT_EQ(result.status, 0) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_EQ(get("g.def"), ".list\r\n") << c.name;
        struct stat st {};
        ASSERT_EQ(stat((folder / "g.def").c_str(), &st), 0) << c.name;
        EXPECT_EQ(fs::status(folder / "g.def").permissions(), c.output) << c.name;
        EXPECT_EQ(st.st_gid, c.output_group) << c.name;
    }
    if (!no_unprivileged_run.empty())
        GTEST_SKIP() << "the row run as nobody: " << no_unprivileged_run;
}

TEST_F(EndToEnd, ACheckThatMemoryCannotHoldTouchesNoFile)
{
    // What the run knows of 100,000 files does not fit in 10 MiB: it stops
    // before any file is touched, and says so of the first.
    if (!setting("QCONV_RUNNER", QCONV_RUNNER).empty())
        GTEST_SKIP() << "an emulator needs more memory than the limit";
#ifndef QCONV_CHECK_PEAK_MEMORY
    GTEST_SKIP() << "a sanitizer cannot start under a limit of the address space";
#endif
    put("1.inc", "list\n");
    std::vector<std::string> arguments;
    for (int i = 1; i <= 100'000; ++i)
        arguments.push_back(std::to_string(i));
    const auto result = qconv_with({.address_space_limit = 10L << 20}, arguments);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "1.inc: cannot open.\r\n");
    EXPECT_EQ(files(), (file_map{{"1.inc", "list\n"}}));
}

TEST_F(EndToEnd, ColonsAndBackslashesAreCharactersOfPosixNames)
{
    // Their folder is the one named up to the last "/"; the names are built
    // as on every platform, their base name after the last ":" or "\".
    struct name_case {
        const char* argument;
        const char* input;
        const char* output;
    };
    const name_case cases[] = {
        {"C:foo", "C:foo.inc", "C:foo.def"},
        {"a\\b", "a\\b.inc", "a\\b.def"},
        {"d/x.y:z", "d/x.y:z.inc", "d/x.y:z.def"},
        {"x.y\\z", "x.y\\z.inc", "x.y\\z.def"},
    };
    for (const auto& c : cases) {
        reset({{c.input, "list\n"}});
        const auto result = qconv({c.argument});
        EXPECT_EQ(result.status, 0) << c.argument;
        EXPECT_EQ(result.err, "") << c.argument;
        EXPECT_EQ(files(), (file_map{{c.input, "list\n"}, {c.output, ".list\r\n"}})) << c.argument;
    }
    // Two names that differ before the ":" are two files, with two outputs.
    reset({{"C:foo.inc", "list\n"}, {"D:foo.inc", "if\n"}});
    const auto result = qconv({"C:foo", "D:foo"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(get("C:foo.def"), ".list\r\n");
    EXPECT_EQ(get("D:foo.def"), ".if\r\n");
}

// Why FUSE cannot be mounted here, or empty when it can.
std::string fuse_unavailable()
{
    if (const int fd = open("/dev/fuse", O_RDWR); fd >= 0)
        close(fd);
    else
        return "cannot open /dev/fuse (" + std::string(std::strerror(errno)) + "): FUSE cannot be mounted here";
    if (std::system("/usr/bin/python3 -c 'import fusepy' > /dev/null 2>&1") != 0)
        return "no fusepy for /usr/bin/python3 (Debian package python3-fusepy)";
    if (std::system("fusermount -V > /dev/null 2>&1") != 0)
        return "no fusermount (Debian package fuse3)";
    return "";
}

TEST_F(EndToEnd, OnFuseNoInputOrEarlierOutputIsOverwritten)
{
    // A FUSE pass-through that gives every name an inode number of its own,
    // as mounts without stable inode numbers do, so that linked names look
    // like two files: with the real link counts, with one link each (as
    // sshfs gives), with new numbers whenever a file is opened or an input
    // is, and with names that ignore case. There only the size and time of
    // a file may tell that an output is an input, or an output written
    // before; also a file reached through the mount and through the folder
    // under it.
    if (const std::string why = fuse_unavailable(); !why.empty())
        GTEST_SKIP() << why;
    struct made_link {
        bool symbolic;
        const char* target;  // "@source/" and "@mount/" begin paths in the source folder and the mount
        const char* name;
    };
    struct fuse_case {
        const char* name;
        const char* modes;  // the pass-through's options
        file_map start;
        std::vector<made_link> links;  // made in order before the run
        std::vector<std::string> arguments;
        int status;
        std::string err;
        file_map after;                // by the files' last names
        const char* run_in = "mount";  // or "source"
    };
    const file_map inputs{{"a.inc", "list\n"}, {"b.inc", "if\n"}};
    const std::string a_def = ".list\r\n";
    const std::string b_def = ".if\r\n";
    const fuse_case cases[] = {
        {"output linked to its input",
         "",
         inputs,
         {{false, "a.inc", "a.def"}},
         {"a"},
         3,
         "a.def: cannot overwrite input.\r\n",
         {{"a.inc", "list\n"}, {"b.inc", "if\n"}, {"a.def", "list\n"}}},
        {"output linked to a later input",
         "",
         inputs,
         {{false, "b.inc", "a.def"}},
         {"a", "b"},
         3,
         "a.def: cannot overwrite input.\r\n",
         {{"a.inc", "list\n"}, {"b.inc", "if\n"}, {"a.def", "if\n"}}},
        {"input named in other case",
         "--fold-case",
         {{"y.def", "list\n"}},
         {},
         {"Y.DEF"},
         3,
         "Y.def: cannot overwrite input.\r\n",
         {{"y.def", "list\n"}}},
        {"one link: output linked to its input",
         "--one-link",
         inputs,
         {{false, "a.inc", "a.def"}},
         {"a"},
         3,
         "a.def: cannot overwrite input.\r\n",
         {{"a.inc", "list\n"}, {"b.inc", "if\n"}, {"a.def", "list\n"}}},
        {"one link: output linked to a later input",
         "--one-link",
         inputs,
         {{false, "b.inc", "a.def"}},
         {"a", "b"},
         3,
         "a.def: cannot overwrite input.\r\n",
         {{"a.inc", "list\n"}, {"b.inc", "if\n"}, {"a.def", "if\n"}}},
        {"one link: two outputs linked",
         "--one-link",
         {{"a.inc", "list\n"}, {"b.inc", "if\n"}, {"a.def", "old\n"}},
         {{false, "a.def", "b.def"}},
         {"a", "b"},
         3,
         "b.def: cannot write twice.\r\n",
         {{"a.inc", "list\n"}, {"b.inc", "if\n"}, {"a.def", a_def}, {"b.def", a_def}}},
        {"one link, renumbered: output a symbolic link to a later input",
         "--one-link --renumber",
         inputs,
         {{true, "b.inc", "a.def"}},
         {"a", "b"},
         3,
         "a.def: cannot overwrite input.\r\n",
         inputs},  // the link is no regular file of its own
        {"folded case: two outputs named in two cases",
         "--fold-case",
         {{"sub/x.inc", "list\n"}, {"sub/x.asm", "if\n"}},
         {},
         {"sub/x", "SUB/X.asm"},
         3,
         "SUB/X.def: cannot write twice.\r\n",
         {{"x.inc", "list\n"}, {"x.asm", "if\n"}, {"x.def", a_def}}},
    };
    // And on each mode a run over outputs of an earlier one converts, and so
    // does one input named twice: its second output replaces its first.
    std::vector<fuse_case> rows(std::begin(cases), std::end(cases));
    for (const char* modes : {"", "--one-link", "--one-link --renumber", "--renumber-inputs", "--fold-case"}) {
        file_map start = inputs;
        start["a.def"] = "old\n";
        start["b.def"] = "old\n";
        const file_map converted{{"a.inc", "list\n"}, {"b.inc", "if\n"}, {"a.def", a_def}, {"b.def", b_def}};
        rows.push_back({"outputs of an earlier run", modes, start, {}, {"a", "b"}, 0, "", converted});
        rows.push_back({"one input named twice", modes, start, {}, {"a", "b", "a.inc"}, 0, "", converted});
        file_map first_converted = start;
        first_converted["a.def"] = a_def;
        rows.push_back({"one input named twice, alike", modes, start, {}, {"a", "a"}, 0, "", first_converted});
        // An empty input is no output's.
        rows.push_back({"output linked to an empty later input",
                        modes,
                        {{"a.inc", "list\n"}, {"b.inc", ""}},
                        {{false, "b.inc", "a.def"}},
                        {"a", "b"},
                        3,
                        "a.def: cannot overwrite input.\r\n",
                        {{"a.inc", "list\n"}, {"b.inc", ""}, {"a.def", ""}}});
        // One file through two views: the mount, and the folder under it.
        rows.push_back({"output in the mount a link to its input under it",
                        modes,
                        inputs,
                        {{true, "@source/a.inc", "a.def"}},
                        {"a"},
                        3,
                        "a.def: cannot overwrite input.\r\n",
                        inputs});
        rows.push_back({"output under the mount a link to its input in it",
                        modes,
                        inputs,
                        {{true, "@mount/a.inc", "a.def"}},
                        {"a"},
                        3,
                        "a.def: cannot overwrite input.\r\n",
                        inputs,
                        "source"});
        rows.push_back({"output in the mount a link to an earlier input under it",
                        modes,
                        inputs,
                        {{true, "@source/a.inc", "b.def"}},
                        {"a.inc", "b"},
                        3,
                        "b.def: cannot overwrite input.\r\n",
                        {{"a.inc", "list\n"}, {"b.inc", "if\n"}, {"a.def", a_def}}});
    }
    const fs::path source = folder / "source";
    const fs::path mount = folder / "mount";
    for (const auto& c : rows) {
        const std::string row = std::string(c.name) + " [" + c.modes + "]";
        reset();
        fs::create_directories(source);
        fs::create_directories(mount);
        for (const auto& [name, bytes] : c.start)
            put("source/" + name, bytes);
        for (const auto& made : c.links) {
            std::string target = made.target;
            for (const auto& [mark, path] : {std::pair{"@source", source}, std::pair{"@mount", mount}})
                if (target.starts_with(mark))
                    target.replace(0, std::strlen(mark), path.string());
            if (made.symbolic)
                fs::create_symlink(target, source / made.name);
            else
                fs::create_hard_link(source / target, source / made.name);
        }
        const std::string mount_command = "/usr/bin/python3 " + std::string(QCONV_TEST_SUPPORT) +
                                          "/fuse_passthrough.py " + c.modes + " " + source.string() + " " +
                                          mount.string() + " &";
        ASSERT_EQ(std::system(mount_command.c_str()), 0);
        constexpr long fuse_super_magic = 0x65735546;
        struct statfs mounted {};
        for (int wait = 0; wait < 100 && (statfs(mount.c_str(), &mounted) != 0 || mounted.f_type != fuse_super_magic);
             ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(mounted.f_type, fuse_super_magic) << "the FUSE pass-through did not mount";
        const auto result = qconv_in(c.run_in, c.arguments);
        const std::string unmount = "fusermount -u " + mount.string();
        EXPECT_EQ(std::system(unmount.c_str()), 0);
        EXPECT_EQ(result.status, c.status) << row;
        EXPECT_EQ(result.err, c.err) << row;
        file_map after;
        for (const auto& [name, bytes] : files())
            after[fs::path(name).filename().string()] = bytes;
        EXPECT_EQ(after, c.after) << row;
    }
}

TEST_F(EndToEnd, OnOverlayfsOneFileSeenTwiceIsOneFile)
{
    // An input seen through the merged folder, whose output is a link to
    // the same file in the upper folder, is refused; within the merged
    // folder alone identities tell, and an old output of an input's size
    // and time (as cp -p makes) is written.
    struct overlay_case {
        const char* name;
        const char* output_link;  // in the upper folder, to the upper path of this, unless null
        bool copy;                // y.def a copy of x.inc, with its time
        std::vector<std::string> arguments;
        int status;
        std::string err;
    };
    const overlay_case cases[] = {
        {"output a link to the upper input", "x.inc", false, {"x"}, 3, "x.def: cannot overwrite input.\r\n"},
        {"an old output of an input's size and time", nullptr, true, {"x", "y"}, 0, ""},
    };
    for (const auto& c : cases) {
        reset({{"upper/x.inc", "list\n"}, {"upper/y.inc", "if\n"}});
        for (const char* made : {"lower", "work", "merged"})
            fs::create_directory(folder / made);
        if (c.output_link != nullptr)
            fs::create_symlink(folder / "upper" / c.output_link, folder / "upper/x.def");
        if (c.copy) {
            fs::copy_file(folder / "upper/x.inc", folder / "upper/y.def");
            fs::last_write_time(folder / "upper/y.def", fs::last_write_time(folder / "upper/x.inc"));
        }
        const std::string options = "lowerdir=" + (folder / "lower").string() +
                                    ",upperdir=" + (folder / "upper").string() +
                                    ",workdir=" + (folder / "work").string();
        if (mount("overlay", (folder / "merged").c_str(), "overlay", 0, options.c_str()) != 0)
            GTEST_SKIP() << "cannot mount overlayfs here: " << std::strerror(errno);
        const auto result = qconv_in("merged", c.arguments);
        const std::string unmounted = read_whole_file((folder / "merged/x.inc").string());
        EXPECT_EQ(umount((folder / "merged").c_str()), 0);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
        EXPECT_EQ(unmounted, "list\n") << c.name;
        if (c.status == 0) {
            EXPECT_EQ(get("upper/y.def"), ".if\r\n") << c.name;
        }
    }
}

TEST_F(EndToEnd, ReadErrorIsAFailure)
{
    // Reading a process's own memory at offset 0 fails with an I/O error.
    if (!fs::exists("/proc/self/mem"))
        GTEST_SKIP() << "no /proc/self/mem";
    fs::create_symlink("/proc/self/mem", folder / "foo.inc");
    const auto result = qconv({"foo"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "foo.inc: cannot read.\r\n");
    EXPECT_FALSE(fs::exists(folder / "foo.def"));  // no cut output is left
}
#endif

}  // namespace
