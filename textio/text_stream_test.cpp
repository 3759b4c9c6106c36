// The reading and writing rules of the text streams.
#include "text_stream.h"

#include "file_system.h"
#include "tests/support/scratch_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the text streams through real files and compares the bytes that come out with the reading
// and writing rules. The tests share this one stream: a successful open resets it, and the test
// that opened it closes it again. Static storage keeps its buffer of 64 KiB off the stack. Small
// writes wait in that buffer, so an output is closed before its new content is compared.
text_stream stream;

// Every piece that the 128-byte bounded read returns, until it returns none.
std::vector<std::string> read_pieces(const std::string& bytes)
{
    const std::string path = make_scratch_file(bytes);
    EXPECT_TRUE(text_open_input(stream, path.c_str()));
    std::vector<std::string> pieces;
    char text[128 + text_read_slack];
    // A piece of no bytes ends the loop even when input is left: a 0x1A that comes first returns
    // 0, and what follows it stays unread.
    for (std::size_t n; (n = text_read_line(stream, text, 128)) > 0;)
        pieces.emplace_back(text, n);
    // The end of the file and a read error can both return 0; failed tells them apart.
    EXPECT_FALSE(stream.failed);
    text_close(stream);
    return pieces;
}

using pieces = std::vector<std::string>;

// The input is a std::string so that a NUL inside it counts as data.
struct read_case {
    const char* name;
    std::string input;
    pieces expected;
};

TEST(TextRead, AppliesTheTextStreamRules)
{
    const std::string x127(127, 'x');
    const std::string x126(126, 'x');
    // The limit of 128 leaves 127 places beside the NUL. With 126 characters before CR CR LF, the
    // first CR is dropped and the second takes place 127, so the LF comes alone in the next piece.
    const read_case cases[] = {
        {"lf and cr lf read alike", "ab\r\ncd\n", {"ab\n", "cd\n"}},
        {"last line without lf", "ab\ncd", {"ab\n", "cd"}},
        {"lone cr vanishes", "a\rb\n", {"ab\n"}},
        {"second cr of two is kept", "a\r\r\n", {"a\r\n"}},
        {"third cr is tested again", "a\r\r\r\n", {"a\r\n"}},
        {"cr at the end of the file", "ab\r", {"ab"}},
        {"0x1a first ends the input", "\032ab\n", {}},
        {"0x1a ends the piece only", "abc\x1a\n", {"abc", "\n"}},
        {"0x1a after cr", "ab\r\032cd\n", {"ab", "cd\n"}},
        {"nul is kept", std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
        {"high bytes are kept", "\x80\xff\xbb\n", {"\x80\xff\xbb\n"}},
        {"127 characters leave the lf alone", x127 + "\n", {x127, "\n"}},
        {"126 characters and lf fit", x126 + "\n", {x126 + "\n"}},
        {"cr does not count among the 127", x126 + "\r\r\n", {x126 + "\r", "\n"}},
        {"cr only lines run together", "ab\rcd\r", {"abcd"}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_pieces(c.input), c.expected) << c.name;
}

TEST(TextRead, CarriageReturnAtTheEndOfABufferLooksIntoTheNext)
{
    // The read buffer ends right after the CR; the byte after it arrives with
    // the next refill and must still be taken untested.
    const std::string head(text_buffer_size - 1, 'a');
    // 65535 characters and the first CR fill the buffer of 65536 exactly. Joining the pieces hides
    // their breaks, which do not matter here.
    std::string joined;
    for (const auto& piece : read_pieces(head + "\r\r\n" + "z\r\032b"))
        joined += piece;
    EXPECT_EQ(joined, head + "\r\nzb");
}

TEST(TextRead, LongLineArrivesInPiecesOf127)
{
    const auto got = read_pieces(std::string(200, 'y') + "\n");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::string(127, 'y'));
    EXPECT_EQ(got[1], std::string(73, 'y') + "\n");
}

TEST(TextRead, DirectoryIsNotAnInput)
{
    EXPECT_FALSE(text_open_input(stream, "."));
}

TEST(TextWrite, EveryLineFeedBecomesCrLf)
{
    const std::string path = make_scratch_file("");
    ASSERT_TRUE(text_open_output(stream, path.c_str()));
    // The CR before c goes out unchanged, since writing adds a CR at each LF and drops nothing.
    EXPECT_TRUE(text_write(stream, "a\nb\rc\n\n", 7));
    EXPECT_TRUE(text_write_line(stream, "end", 3));
    EXPECT_TRUE(text_close(stream));
    EXPECT_EQ(read_whole_file(path), "a\r\nb\rc\r\n\r\nend\r\n");
}

TEST(TextWrite, LargeWritesKeepTheirOrder)
{
    const std::string path = make_scratch_file("");
    ASSERT_TRUE(text_open_output(stream, path.c_str()));
    // Too large for the buffer, so it is written directly; the buffered x line must be flushed
    // first, or it would land behind.
    const std::string big(text_buffer_size * 2 + 5, 'q');
    std::string expected;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(text_write_line(stream, "x", 1));
        EXPECT_TRUE(text_write(stream, big.data(), big.size()));
        expected += "x\r\n" + big;
    }
    EXPECT_TRUE(text_close(stream));
    EXPECT_EQ(read_whole_file(path), expected);
}

#ifndef _WIN32
TEST(TextWrite, FullDiskIsReported)
{
    ASSERT_TRUE(text_open_output(stream, "/dev/full"));
    // These six bytes only enter the buffer, so the refusal first appears when closing flushes
    // them.
    text_write_line(stream, "lost", 4);
    EXPECT_FALSE(text_close(stream));
}
#endif

TEST(TextIdentity, NamesTheOpenFileNotItsName)
{
    const std::string path = make_scratch_file("x");
    const std::string other = make_scratch_file("x");
    ASSERT_TRUE(text_open_input(stream, path.c_str()));
    file_identity open_file{};
    bool regular = false;
    ASSERT_TRUE(text_identity(stream, open_file, regular));
    EXPECT_TRUE(regular);
    file_identity named{};
    ASSERT_TRUE(text_identity_of_name(path.c_str(), named));
    EXPECT_EQ(named, open_file);
    ASSERT_TRUE(text_identity_of_name(other.c_str(), named));
    EXPECT_NE(named, open_file);
    EXPECT_FALSE(text_identity_of_name((path + ".absent").c_str(), named));
    text_close(stream);
}

TEST(TextOpenOutput, LeavesTheFileUntilTruncated)
{
    const std::string path = make_scratch_file("old content");
    ASSERT_TRUE(text_open_output(stream, path.c_str()));
    EXPECT_EQ(read_whole_file(path), "old content");
    ASSERT_TRUE(text_truncate(stream));
    EXPECT_TRUE(text_write_line(stream, "new", 3));
    EXPECT_TRUE(text_close(stream));
    EXPECT_EQ(read_whole_file(path), "new\r\n");
}

}  // namespace
