// The scanner and text tools that the passes share.
#include "line_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Zeroing the whole buffer removes what an earlier test left behind the new text. The cursor
// returns to the first byte, but line_cursor_advanced keeps its old value, so call get_char before
// unget_char. The copy is unchecked: text and its NUL must fit line_buffer.
void set_line(const char* text)
{
    std::memset(line_buffer, 0, sizeof line_buffer);
    std::strcpy(line_buffer, text);
    line_cursor = line_buffer;
}

TEST(StripLineEnd, RemovesEveryCrAndLf)
{
    char text[] = "a\rb\nc\r\n";
    strip_line_end(text);
    EXPECT_STREQ(text, "abc");
}

TEST(GetChar, ReturnsSevenBitsAndStopsAtNul)
{
    // 0xE9 & 0x7F is 0x69, the letter i; 0x80 & 0x7F is 0.
    set_line("\xe9\x80");
    EXPECT_EQ(get_char(), 'i');
    EXPECT_EQ(get_char(), 0);  // 0x80 reads as the end but is stepped over
    unget_char();
    EXPECT_EQ(line_cursor, line_buffer + 1);
    EXPECT_EQ(get_char(), 0);
    EXPECT_EQ(get_char(), 0);  // the NUL itself: the cursor stays on it
    EXPECT_EQ(line_cursor, line_buffer + 2);
    unget_char();  // nothing to take back
    EXPECT_EQ(line_cursor, line_buffer + 2);
}

TEST(ScanIdentifier, StopsAtTheFirstNonIdentifierCharacter)
{
    set_line("ab$c.9_-rest");
    char word[word_buffer_size];
    // get_char runs before the call and leaves the cursor on b, where the scan goes on.
    scan_identifier(get_char(), word);
    EXPECT_STREQ(word, "ab$c.9_");
    EXPECT_EQ(*line_cursor, '-');
}

TEST(ScanIdentifier, CutsLongIdentifiersButConsumesThemWhole)
{
    const std::string long_name(100, 'k');
    set_line((long_name + " x").c_str());
    char word[word_buffer_size];
    // The word keeps 79 characters and a NUL, filling its 80 bytes, while the cursor passes all
    // 100 and rests on the blank.
    scan_identifier(get_char(), word);
    EXPECT_EQ(std::string(word), std::string(79, 'k'));
    EXPECT_EQ(line_cursor, line_buffer + 100);
}

struct match_case {
    const char* first;
    const char* second;
    bool exact;
    bool expected;
};

TEST(MatchWord, ComparesWholeStrings)
{
    const match_case cases[] = {
        {"list", "list", true, true},    {"LiSt", "list", false, true},
        {"LiSt", "list", true, false},   {"lis", "list", false, false},
        {"lists", "list", false, false}, {"\351f", "if", false, true},  // only the low seven bits count
        {"\351f", "if", true, false},                                   // exact compares the bytes
        {"[", "{", false, false},                                       // folding touches letters only
    };
    for (const auto& c : cases)
        EXPECT_EQ(match_word(c.first, c.second, c.exact), c.expected) << c.first << " " << c.second;
}

TEST(MatchPrefix, ComparesTheFirstNCharacters)
{
    EXPECT_TRUE(match_prefix("#DEFINEX", "#define", false, 7));
    EXPECT_FALSE(match_prefix("#DEFINEX", "#define", true, 7));
    EXPECT_TRUE(match_prefix("\243define", "#define", false, 7));
    // The NUL at index 4 differs from the i there, so the comparison stops before reading past the
    // shorter string.
    EXPECT_FALSE(match_prefix("#def", "#define", false, 7));
}

TEST(SpliceText, ReplacesAStretchOfAnyLength)
{
    set_line("a list b");
    splice_text(line_buffer + 2, 4, ".list");
    EXPECT_STREQ(line_buffer, "a .list b");
    // Two characters replace five, so the tail moves left by three; the splice before moved it
    // right by one.
    splice_text(line_buffer + 2, 5, "=:");
    EXPECT_STREQ(line_buffer, "a =: b");
}

TEST(SpliceText, NeverWritesPastTheBuffer)
{
    std::memset(line_buffer, 'z', sizeof line_buffer - 1);
    line_buffer[sizeof line_buffer - 1] = '\0';
    // Six characters replace one in a full buffer, so the tail is cut by five and the length stays
    // the same.
    splice_text(line_buffer + 10, 1, "longer");
    EXPECT_EQ(std::strlen(line_buffer), sizeof line_buffer - 1);
    EXPECT_EQ(std::string(line_buffer + 10, 6), "longer");
}

}  // namespace
