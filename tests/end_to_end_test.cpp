// The built qconv run in a scratch folder: status, both streams and the files, byte for byte.
#include "support/run_program.h"
#include "support/scratch_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using file_map = std::map<std::string, std::string>;  // relative name -> bytes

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

    void SetUp() override
    {
        std::random_device random;
        folder = fs::temp_directory_path() / ("qconv_e2e_" + std::to_string(random()));
        fs::create_directories(folder);
    }

    void TearDown() override { fs::remove_all(folder); }

    // Empties the folder for the next row of a table.
    void reset()
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    void put(const std::string& name, const std::string& bytes)
    {
        fs::create_directories((folder / name).parent_path());
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }

    std::string get(const std::string& name) { return read_whole_file((folder / name).string()); }

    program_result qconv(const std::vector<std::string>& arguments)
    {
        return run_program(setting("QCONV_RUNNER", QCONV_RUNNER), setting("QCONV_BINARY", QCONV_BINARY), arguments,
                           folder.string());
    }

    // Every regular file below the folder with its bytes.
    file_map files()
    {
        file_map found;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && !entry.is_symlink())
                found[fs::relative(entry.path(), folder).generic_string()] = get(entry.path().string());
        return found;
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

TEST_F(EndToEnd, OneHugeLineIsConvertedInPiecesWithFlatMemory)
{
    // 50 MB and no line end: pieces of 127, each written as a line.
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
    const std::size_t pieces = (size + 126) / 127;
    std::size_t line_ends = 0;
    for (std::size_t at = output.find("\r\n"); at != std::string::npos; at = output.find("\r\n", at + 2))
        ++line_ends;
    EXPECT_EQ(line_ends, pieces);
#ifdef QCONV_CHECK_PEAK_MEMORY
    EXPECT_LT(result.peak_kib, tiny_peak_kib + 1024) << "tiny input: " << tiny_peak_kib << " KiB";
#else
    (void)tiny_peak_kib;
#endif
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
        int status;
        std::string err;
        file_map outputs;  // besides foo.inc
    };
    const option_case cases[] = {
        {{"-z", "foo"}, 0, "", {{"foo.def", ".list\r\nList\r\n"}}},
        {{"-zZz", "foo"}, 0, "", {{"foo.def", ".list\r\nList\r\n"}}},
        {{"foo"}, 0, "", {{"foo.def", ".list\r\n.list\r\n"}}},
        {{"-", "foo"}, 0, "", {{"foo.def", ".list\r\n.list\r\n"}}},
        {{"foo", "-z"}, 3, usage_text, {{"foo.def", ""}}},
        {{"foo", "-"}, 3, usage_text, {{"foo.def", ""}}},
        {{"-x", "foo"}, 3, usage_text, {}},
        {{"-zx", "foo"}, 3, usage_text, {}},
        {{"-z"}, 1, usage_text, {}},
    };
    for (const auto& c : cases) {
        reset();
        put("foo.inc", "list\nList\n");
        const auto result = qconv(c.arguments);
        const std::string row = c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : "");
        EXPECT_EQ(result.status, c.status) << row;
        EXPECT_EQ(result.out, "\r\n") << row;
        EXPECT_EQ(result.err, c.err) << row;
        file_map expected = c.outputs;
        expected["foo.inc"] = "list\nList\n";
        EXPECT_EQ(files(), expected) << row;
    }
}

TEST_F(EndToEnd, SecondFileArgumentIsTheOneConverted)
{
    put("a.inc", "list\n");
    put("b.inc", "if\n");
    EXPECT_EQ(qconv({"a", "b"}).status, 0);
    EXPECT_EQ(files(), (file_map{{"a.inc", "list\n"}, {"b.inc", "if\n"}, {"a.def", ""}, {"b.def", ".if\r\n"}}));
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

TEST_F(EndToEnd, NeverOverwritesItsInput)
{
    struct same_file_case {
        const char* name;
        const char* argument;
        const char* link;  // made to name the input, unless null
        bool symbolic;
        std::string err;
    };
    const same_file_case cases[] = {
        {"input with the output extension", "x.def", nullptr, false, "x.def: cannot overwrite input.\r\n"},
        {"output is a hard link to the input", "x", "x.def", false, "x.def: cannot overwrite input.\r\n"},
#ifndef _WIN32
        {"output is a symbolic link to the input", "x", "x.def", true, "x.def: cannot overwrite input.\r\n"},
#endif
    };
    for (const auto& c : cases) {
        reset();
        const std::string input = c.link == nullptr ? c.argument : std::string(c.argument) + ".inc";
        put(input, "list\n");
        if (c.link != nullptr) {
            if (c.symbolic)
                fs::create_symlink(input, folder / c.link);
            else
                fs::create_hard_link(folder / input, folder / c.link);
        }
        const auto result = qconv({c.argument});
        EXPECT_EQ(result.status, 3) << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
        EXPECT_EQ(get(input), "list\n") << c.name;
    }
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

TEST_F(EndToEnd, ReadErrorIsAFailure)
{
    // Reading a process's own memory at offset 0 fails with an I/O error.
    if (!fs::exists("/proc/self/mem"))
        GTEST_SKIP() << "no /proc/self/mem";
    fs::create_symlink("/proc/self/mem", folder / "foo.inc");
    const auto result = qconv({"foo"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "foo.inc: cannot read.\r\n");
    EXPECT_EQ(get("foo.def"), "");
}
#endif

}  // namespace
