// Whole lines through every rule, in both case modes.
#include "convert_lines.h"

#include "classify.h"
#include "fuzz/reference_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

struct line_case {
    std::string input;
    std::string expected;
};

constexpr case_mode folded = case_mode::folded;
constexpr case_mode exact = case_mode::exact;

// The line classified and converted on its own, with a line after it that
// a careless rule would take for part of it.
std::string converted(const std::string& input, case_mode mode)
{
    static const auto marks = std::make_unique<text_marks>();
    const std::string text = input + "\nlist H'1' #define x\n" + std::string(2 * vec::width, '\0');
    const std::size_t end = input.size() + 1;
    classify(text.data(), 0, end + vec::width, *marks);
    std::string out(converted_room(65535) + 64, '\0');
    const walk_end walked =
        convert_lines({text.data(), *marks, mode, 65535}, 0, end, false, {out.data(), out.data() + 64});
    EXPECT_EQ(walked.at, end);
    out.resize(static_cast<std::size_t>(walked.out - out.data()));
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
    out.resize(out.size() - 2);
    return out;
}

void expect_all(const line_case* begin, const line_case* end, case_mode mode)
{
    for (const line_case* c = begin; c != end; ++c)
        EXPECT_EQ(converted(c->input, mode), c->expected) << "input: " << c->input;
}

TEST(ConvertLine, Keywords)
{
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
    expect_all(std::begin(cases), std::end(cases), folded);
}

TEST(ConvertLine, BadramRanges)
{
    const line_case cases[] = {
        {"__BADRAM H'07'-H'09', H'88'-H'89'", ".badram 0x07:0x09, 0x88:0x89"},
        {"__BADRAM H'07'-H'09' ; gaps", ".badram 0x07:0x09 ; gaps"},
        {"__badram 1-2 ; 3-4", ".badram 1:2 ; 3-4"},
        {"x-1 __badram a-b-c", "x-1 .badram a:b:c"},
        {"__badram 1\2552", ".badram 1:2"},
        {"__badram 1-2 list 3-4", ".badram 1:2 .list 3:4"},
        {"__maxram 1-2", ".maxram 1-2"},
    };
    expect_all(std::begin(cases), std::end(cases), folded);
}

TEST(ConvertLine, ExactCase)
{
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
    expect_all(std::begin(cases), std::end(cases), exact);
}

TEST(ConvertLine, Directives)
{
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
    expect_all(std::begin(cases), std::end(cases), folded);
}

TEST(ConvertLine, HexConstants)
{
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
        {"H'H''", "0xH'"},       // the text between the quotes is looked at again
        {"H'aH''b'", "0xa0xb"},  // ... and its last H may open the next constant
        {"H'1'H'2'", "0x10x2"},
        {"H'#define'x", "0x.definex"},
        {"H'1;2' list", "0x1;2 list"},  // the code part ends inside the constant
        {"\x80 H'#define'x", "\x80 0x.definex"},
        {"H'0E' H'E0' H'if'", "0x0E 0xE0 0x.if"},
    };
    expect_all(std::begin(cases), std::end(cases), folded);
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
        {"H'12345 if'", "H'12345 .if'"},      // eight characters before, nine after
        {"H'equ equ equ'", "0x=: =: =:"},     // eleven characters before, eight after: the farthest quote
        {"H'equ equ equ '", "H'=: =: =: '"},  // twelve before, nine after
        {"x" + far + "H'7F' list H'80'", "x" + far + "0x7F .list 0x80"},
        {"equ" + far + "'H'1'", "=:" + far + "'0x1"},
    };
    expect_all(std::begin(cases), std::end(cases), folded);
}

TEST(ConvertLine, LongestGrowthFitsTheBuffer)
{
    // A full piece of two-letter keywords one blank apart grows by a third.
    std::string input;
    std::string expected;
    while (input.size() < 65535) {
        input += "if ";
        expected += ".if ";
    }
    ASSERT_EQ(input.size(), 65535u);
    EXPECT_TRUE(converted(input, folded) == expected);
    EXPECT_LE(expected.size() + 2 + vec::width, converted_room(input.size()));
}

TEST(ConvertLine, TheFullestStretchFitsTheRoomPastFillTo)
{
    // The most a walk can write past fill_to before it stops: a line of
    // growing keywords that the check before its end still lets through,
    // begun just short of fill_to, then empty lines, which double, up to the
    // next check. The buffer ends at the room the walk is promised, on the
    // heap, where the sanitizer build sees a write past it.
    constexpr std::size_t longest = 65534;
    std::string prefix;
    while (prefix.size() < 2046)
        prefix += "x\n";
    prefix += "xx\n";  // 2,049 bytes: the long line's LF falls on a check, the last that lets it through
    std::string line;
    while (line.size() < longest + 1 - check_stretch)
        line += "if ";
    line.resize(longest + 1 - check_stretch);  // ends in "if", and its LF at a check
    const std::string text = prefix + line + "\n" + std::string(check_stretch - 1, '\n') + "list\nlist\n";
    const std::string expected = reference_output(text, false).output;

    const auto marks = std::make_unique<text_marks>();
    const std::string padded = text + std::string(2 * vec::width, '\0');
    classify(padded.data(), 0, text.size() + vec::width, *marks);
    const std::size_t fill = reference_output(prefix, false).output.size() + 1;
    const std::size_t size = fill + converted_room(longest + 1) + check_stretch;
    const auto out = std::make_unique<char[]>(size);
    const walk_end walked =
        convert_lines({padded.data(), *marks, folded, longest}, 0, text.size(), false, {out.get(), out.get() + fill});
    ASSERT_EQ(walked.why, walk_end::reason::output_full);
    const auto written = static_cast<std::size_t>(walked.out - out.get());
    EXPECT_GT(written, fill + converted_room(line.size()));
    EXPECT_TRUE(std::string(out.get(), written) == expected.substr(0, written));
}

}  // namespace
