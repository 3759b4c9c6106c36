// Whole lines through all three passes, in both case modes.
#include "identifier_pass.h"
#include "line_buffer.h"
#include "shared_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Puts single lines through convert_line() and compares what is left in the shared line_buffer.
// converted() loads the buffer, sets case_sensitive, makes the call and reads the text back;
// expect_all() does so for each row of a table. One further test calls substitute_keyword()
// directly, with line_cursor set by hand. All of this works on global state, so each run sets up
// the buffer afresh and must not overlap another.
struct line_case {
    std::string input;
    std::string expected;
};

std::string converted(const std::string& input, int mode)
{
    // Clearing the whole buffer removes what a longer line left there and supplies the NUL that
    // ends the text. The copy has no bound of its own: input must be shorter than line_buffer.
    std::memset(line_buffer, 0, sizeof line_buffer);
    std::memcpy(line_buffer, input.data(), input.size());
    case_sensitive = mode;
    convert_line();
    // Back to folded comparison: the SubstituteKeyword test does not set the flag, yet expects
    // "IF" to match.
    case_sensitive = 0;
    return line_buffer;
}

void expect_all(const line_case* begin, const line_case* end, int mode)
{
    for (const line_case* c = begin; c != end; ++c)
        EXPECT_EQ(converted(c->input, mode), c->expected) << "input: " << c->input;
}

TEST(ConvertLine, Keywords)
{
    // High bytes are classed by their low seven bits: 0xE9 reads as "i", 0xBB as ";" and 0x80 as
    // NUL. The last two therefore end the pass, and the "if" after them stays as it is.
    const line_case cases[] = {
        {"LIST X=ON", ".list X=ON"},
        {"  nolist", "  .nlist"},
        {"FLAGS EQU H'0003'", "FLAGS =: 0x0003"},
        {"flags equ 3", "flags =: 3"},
        {"IfDeF DEBUG ; if not", ".ifdef DEBUG ; if not"},
        {"ifndef X", ".ifndef X"},
        {"else", ".else"},
        {"endif", ".endif"},
        {"__maxram H'1FF'", ".maxram 0x1FF"},
        {"messg 'if it fails'", ".msg '.if it fails'"},
        {"if equ 1", ".if =: 1"},
        // only whole identifiers, and never one that begins with a digit
        {"listing endif2 _if $list list.x .if", "listing endif2 _if $list list.x .if"},
        {"10h 0x1F 1list 2 if", "10h 0x1F 1list 2 .if"},
        // the pass ends at the comment, even one inside quotes
        {"messg 'a;b list'", ".msg 'a;b list'"},
        {"a ; list", "a ; list"},
        // the "#" is passed over and the word after it looked up
        {"#ifdef X", "#.ifdef X"},
        {"#if #else #endif #ifndef", "#.if #.else #.endif #.ifndef"},
        // seven-bit classification
        {"\351f x", ".if x"},
        {"list\x80 if", ".list\x80 if"},
        {"10\x80 if", "10\x80 if"},
        {"if\xbb if", ".if\xbb if"},
    };
    expect_all(std::begin(cases), std::end(cases), 0);
}

TEST(ConvertLine, BadramRanges)
{
    // Hyphens change only between the keyword and the comment: in "x-1 __badram a-b-c" the first
    // one stays. A later keyword does not end the ranges, and 0xAD counts as a hyphen, being 0x2D
    // with the high bit set.
    const line_case cases[] = {
        {"__BADRAM H'07'-H'09', H'88'-H'89'", ".badram 0x07:0x09, 0x88:0x89"},
        {"__BADRAM H'07'-H'09' ; gaps", ".badram 0x07:0x09 ; gaps"},
        {"__badram 1-2 ; 3-4", ".badram 1:2 ; 3-4"},
        {"x-1 __badram a-b-c", "x-1 .badram a:b:c"},
        {"__badram 1\2552", ".badram 1:2"},
        {"__badram 1-2 list 3-4", ".badram 1:2 .list 3:4"},
        {"__maxram 1-2", ".maxram 1-2"},
    };
    expect_all(std::begin(cases), std::end(cases), 0);
}

TEST(ConvertLine, ExactCase)
{
    // With exact case a key matches in all capitals or all small letters, and its replacement
    // keeps that case: "LIST" gives ".LIST", while "List" stays. Directives compare whole bytes
    // here, so 0xA3 is no "#".
    const line_case cases[] = {
        {"LIST", ".LIST"},
        {"list", ".list"},
        {"List", "List"},
        {"__BADRAM 1-2", ".BADRAM 1:2"},
        {"equ EQU Equ", "=: =: Equ"},
        {"\351f", ".if"},  // identifiers hold seven-bit values in either mode
        {"#DEFINE X 1", ".DEFINE X 1"},
        {"#define X 1", ".define X 1"},
        {"#Define X 1", "#Define X 1"},
        {"\243define X", "\243define X"},
        {"h'1F' H'1F'", "h'1F' 0x1F"},
    };
    expect_all(std::begin(cases), std::end(cases), 1);
}

TEST(ConvertLine, Directives)
{
    // A directive needs no word boundary, unlike a keyword, so "x#definey" changes too. The first
    // ";" ends the search.
    const line_case cases[] = {
        {"#define NAME 1", ".define NAME 1"},
        {"#undefine NAME", ".undefine NAME"},
        {"#DEFINE X", ".define X"},
        {"#Define X", ".define X"},
        {"#UNDEFINE X", ".undefine X"},
        {"x#definey", "x.definey"},
        {"#define", "#define"},  // a key needs one more character after it
        {"#define ", ".define "},
        {"#define A #define B", ".define A .define B"},
        {"#define X ; #define Y", ".define X ; #define Y"},
        {"; #define X", "; #define X"},
        {"   #define X", "   .define X"},
        {"", ""},
        {"#de", "#de"},
        {"#define if 1", ".define .if 1"},
        {"\243define X", ".define X"},  // folded comparison takes the low seven bits
    };
    expect_all(std::begin(cases), std::end(cases), 0);
}

TEST(ConvertLine, HexConstants)
{
    // At most eight characters may stand between the quotes, and they need not be hex digits: in
    // "'H','I'" the comma lies between H' and the next quote, which gives "0x,". Constants in
    // comments are converted as well.
    const line_case cases[] = {
        {"H'1F'", "0x1F"},
        {"H''", "0x"},
        {"x H'12345678'", "x 0x12345678"},
        {"x H'123456789'", "x H'123456789'"},
        {"h'1F'", "h'1F'"},
        {"x H'1F", "x H'1F"},
        {"x H'1' y H'2' ; H'3'", "x 0x1 y 0x2 ; 0x3"},
        {"XH'10'", "X0x10"},
        {"H'", "H'"},
        {"H", "H"},
        {"db 'H','I'", "db '0x,I'"},
        {"db 'H'", "db 'H'"},
        {"H'H''", "0xH'"},  // the text between the quotes is looked at again
    };
    expect_all(std::begin(cases), std::end(cases), 0);
}

TEST(ConvertLine, ConstantsAroundWordsThatChangeLength)
{
    const std::string far(70, ' ');
    const line_case cases[] = {
        {"'a' equ H'1'", "'a' =: 0x1"},
        {"list H'1' equ H'2'", ".list 0x1 =: 0x2"},
        {"H'1' if H'2' equ H'3' else", "0x1 .if 0x2 =: 0x3 .else"},
        {"H'list'", "0x.list"},  // the keyword inside counts for the eight characters
        {"H'nolist' H'1'", "0x.nlist 0x1"},
        {"H'12345 if'", "H'12345 .if'"},  // eight characters before, nine after
        {"x" + far + "H'7F' list H'80'", "x" + far + "0x7F .list 0x80"},
        {"equ" + far + "'H'1'", "=:" + far + "'0x1"},
    };
    expect_all(std::begin(cases), std::end(cases), 0);
}

// The identifier just scanned ends at line_cursor; a key is replaced there,
// and the cursor is left behind the replacement.
TEST(SubstituteKeyword, ReplacesAtTheCursor)
{
    struct cursor_case {
        std::string line;
        std::size_t word_end;
        bool replaced;
        std::string expected;
        // Where the replacement ends: word_end less the key's length plus the replacement's, so
        // "equ" ending at 5 gives 5 - 3 + 2 = 4. Without a match it stays at word_end.
        std::size_t cursor;
    };
    // The second row shows that the call for __badram also rewrites the ranges ahead of the
    // cursor, up to the comment.
    const cursor_case cases[] = {
        {"  equ 1", 5, true, "  =: 1", 4},
        {"__badram 1-2 ; 3-4", 8, true, ".badram 1:2 ; 3-4", 7},
        {"x IF y", 4, true, "x .if y", 5},
        {"listing", 7, false, "listing", 7},
    };
    for (const cursor_case& c : cases) {
        std::memset(line_buffer, 0, sizeof line_buffer);
        std::memcpy(line_buffer, c.line.data(), c.line.size());
        std::size_t start = c.word_end;
        while (start > 0 && line_buffer[start - 1] != ' ')
            --start;
        const std::string word(line_buffer + start, c.word_end - start);
        line_cursor = line_buffer + c.word_end;
        EXPECT_EQ(substitute_keyword(word.c_str()), c.replaced) << c.line;
        EXPECT_EQ(std::string(line_buffer), c.expected) << c.line;
        EXPECT_EQ(static_cast<std::size_t>(line_cursor - line_buffer), c.cursor) << c.line;
    }
}

TEST(ConvertLine, LongestGrowthFitsTheBuffer)
{
    // A full read of two-letter keywords one blank apart grows by a third.
    std::string input;
    std::string expected;
    while (input.size() < line_read_limit - 1) {
        input += "if ";
        expected += ".if ";
    }
    // The loop adds three bytes at a time, so the size comes out exact only if line_read_limit - 1
    // is a multiple of three.
    ASSERT_EQ(input.size(), line_read_limit - 1);
    EXPECT_TRUE(converted(input, 0) == expected);
    EXPECT_LE(expected.size(), longest_converted_piece);
}

}  // namespace
