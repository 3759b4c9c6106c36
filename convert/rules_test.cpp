// Whole lines through the rules, in both case modes: each rule's cases, and
// the rules on one line, where one acts on what another wrote.
#include "converter.h"
#include "keywords.h"
#include "reading_rules.h"
#include "walk.h"

#include "fuzz/reference_conversion.h"
#include "fuzz/string_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct line_case {
    std::string input;
    std::string expected;
};

constexpr case_mode folded = case_mode::folded;
constexpr case_mode exact = case_mode::exact;

// The line converted on its own, with a line after it that a careless pass
// would take for part of it.
std::string converted(const std::string& input, case_mode mode)
{
    const std::string after = "\r\n.list 0x1 .define x\r\n";
    string_sink sink;
    converter& conversion = the_converter();
    conversion.start(mode, sink);
    convert_bytes(conversion, input + "\nlist H'1' #define x\n");
    conversion.finish();
    std::string out = sink.bytes;
    EXPECT_GE(out.size(), after.size());
    EXPECT_EQ(out.substr(out.size() - after.size()), after);
    out.resize(out.size() - after.size());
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
        {"\t\x01if\x7f\xff list", "\t\x01.if\x7f\xff .list"},  // bytes that the find gives with the rare ones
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
        {"__badram H'1-;-2' 3-4", ".badram 0x1:;-2 3-4"},  // a constant across the code part's end
        {"__badram 1-2\x80 3-4 __badram 5-6", ".badram 1:2\x80 3-4 __badram 5-6"},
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
        {"#d\345fine X", "#d\345fine X"},  // a directive's characters are the bytes themselves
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
        {"#d\345fine X", ".define X"},
        {"x\xbb #define y \x80 #define z", "x\xbb .define y \x80 .define z"},  // the code part ends, directives go on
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

TEST(ConvertLine, RulesAtEveryPlaceOfABlock)
{
    // Each rule's bytes at every place of the blocks that the find tests,
    // words reaching into the next block among them.
    for (std::size_t pad = 0; pad < 140; ++pad) {
        const std::string blanks(pad, ' ');
        const std::string name(pad, 'x');
        const line_case cases[] = {
            {blanks + "ifndef X H'1' ; list", blanks + ".ifndef X 0x1 ; list"},
            {blanks + "#define X __badram 1-2 ; 3-4", blanks + ".define X .badram 1:2 ; 3-4"},
            {"l" + name + " listx" + name + " _" + name + "if", "l" + name + " listx" + name + " _" + name + "if"},
            {name + "H'12' equ", name + "0x12 =:"},
            {"H'" + name + "'", pad <= 8 ? "0x" + name : "H'" + name + "'"},
        };
        expect_all(std::begin(cases), std::end(cases), folded);
    }
}

TEST(ConvertLine, LongestGrowthFitsTheBuffer)
{
    // A full piece of two-letter keywords one blank apart grows by a third.
    std::string input;
    std::string expected;
    while (input.size() < piece_size) {
        input += "if ";
        expected += ".if ";
    }
    ASSERT_EQ(input.size(), piece_size);
    EXPECT_TRUE(converted(input, folded) == expected);
    EXPECT_LE(expected.size() + line_end.size() + longest_text, output_room(input.size()));
}

TEST(ConvertLine, WindowsEndBetweenLines)
{
    // Many lines of each kind, in chunks of every size, so that the walk's
    // windows end after every kind of line and in the middle of each.
    std::string input;
    for (int i = 0; input.size() < 5 * converter::chunk_size; ++i)
        input += i % 3 == 0 ? "#define X H'1' ; list\n" : i % 3 == 1 ? "__badram H'1'-H'2'\n" : "x H'3'\n";
    for (const case_mode mode : {folded, exact})
        for (const std::size_t chunk : {std::size_t{1000}, converter::chunk_size}) {
            string_sink sink;
            the_converter().start(mode, sink);
            for (std::size_t at = 0; at < input.size(); at += chunk)
                convert_bytes(the_converter(), std::string_view(input).substr(at, chunk));
            the_converter().finish();
            EXPECT_TRUE(sink.bytes == reference_output(input, mode == exact).output) << "chunks of " << chunk;
        }
}

}  // namespace
