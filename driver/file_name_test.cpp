// Input and output names built from the file argument.
#include "file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The expected names are written out in full, so a fault shared by both builders still shows.
struct name_case {
    const char* argument;
    const char* input;
    const char* output;
};

TEST(BuildFileName, KeepsOrAddsTheExtension)
{
    // Only a dot after the last separator counts, so "dir.old/foo" gains an extension. "foo." has
    // a dot with nothing after it: that empty extension is kept for the input and replaced for the
    // output.
    const name_case cases[] = {
        {"foo", "foo.inc", "foo.def"},
        {"foo.asm", "foo.asm", "foo.def"},
        {"a.b.c", "a.b.c", "a.b.def"},
        {"dir.old/foo", "dir.old/foo.inc", "dir.old/foo.def"},
        {"dir.old\\foo", "dir.old\\foo.inc", "dir.old\\foo.def"},
        {"C:dir.old\\foo", "C:dir.old\\foo.inc", "C:dir.old\\foo.def"},
        {"c:x.y", "c:x.y", "c:x.def"},
        {"foo.", "foo.", "foo.def"},
        {".cfg", ".cfg", ".def"},
        {"", ".inc", ".def"},
        {"d/.x/y", "d/.x/y.inc", "d/.x/y.def"},
    };
    for (const auto& c : cases) {
        file_name name{};
        build_input_name(c.argument, name);
        EXPECT_STREQ(name.text, c.input) << c.argument;
        // The buffer is reused on purpose: the builder copies the argument with its NUL over the
        // earlier result.
        build_output_name(c.argument, name);
        EXPECT_STREQ(name.text, c.output) << c.argument;
    }
}

TEST(BuildFileName, LongestArgumentStillGetsItsExtension)
{
    // 75 characters and ".inc" make 79, which with the NUL fill the 80-byte buffer exactly; one
    // character more would cut the extension to "in".
    const std::string argument(longest_file_argument, 'n');
    file_name name{};
    build_input_name(argument.c_str(), name);
    EXPECT_EQ(std::string(name.text), argument + ".inc");
}

TEST(CaseFolded, LowersOnlyAsciiLetters)
{
    // The bytes beside A and Z, and those of a UTF-8 letter, stay as they are.
    EXPECT_STREQ(case_folded("@AZ[`az{ .INC \xC3\x84.Def").text, "@az[`az{ .inc \xC3\x84.def");
}

TEST(FileNameOffset, SkipsDriveAndDirectories)
{
    struct offset_case {
        const char* path;
        std::size_t offset;
    };
    // In "C:a/b\\foo" the start moves from 2 past the colon to 4 past the slash, then 6 past the
    // backslash.
    const offset_case cases[] = {
        {"foo", 0},        {"C:foo", 2},    {"a/b/foo", 4}, {"a\\b\\foo", 4},
        {"C:a/b\\foo", 6}, {"a\\b/foo", 4}, {"a/b:c", 4},   {"dir/", 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_name_offset(c.path), c.offset) << c.path;
}

TEST(NameInFolderOffset, FollowsThePlatformsFolders)
{
    struct offset_case {
        const char* path;
        std::size_t posix;
        std::size_t windows;
    };
    // The columns differ where a colon or backslash follows the last slash: "a/b:c" names "b:c" on
    // POSIX, "c" on Windows.
    const offset_case cases[] = {
        {"foo", 0, 0}, {"C:foo", 0, 2}, {"a/b/foo", 4, 4}, {"a\\b", 0, 2}, {"C:a/b\\foo", 4, 6}, {"a/b:c", 2, 4},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        EXPECT_EQ(name_in_folder_offset(c.path), c.windows) << c.path;
#else
        EXPECT_EQ(name_in_folder_offset(c.path), c.posix) << c.path;
#endif
    }
}

}  // namespace
