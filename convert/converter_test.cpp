// Input bytes to output bytes: the reading rules, pieces of long lines, and
// chunks of any size.
#include "converter.h"
#include "reading_rules.h"

#include "fuzz/reference_conversion.h"
#include "fuzz/string_conversion.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The input converted in chunks of the given sizes, taken in turn; the last
// size repeats.
std::string converted(const std::string& input, std::vector<std::size_t> chunks = {converter::chunk_size},
                      case_mode mode = case_mode::folded)
{
    string_sink sink;
    converter& conversion = the_converter();
    // start() sets the counts, the flags and the mode anew, so nothing that an earlier input left
    // in the converter reaches this one.
    conversion.start(mode, sink);
    std::size_t at = 0;
    // The index stops at the last size: {3, 1} gives chunks of 3, 1, 1 and so on. chunks must not
    // be empty, since size() - 1 would wrap round, and its last size must not be 0, or at would
    // stop moving.
    for (std::size_t i = 0; at < input.size(); i = std::min(i + 1, chunks.size() - 1)) {
        const std::size_t size = std::min(chunks[i], input.size() - at);
        convert_bytes(conversion, std::span<const char>(input.data() + at, size));
        at += size;
    }
    // Until here the sink has only whole chunks of output; finish() converts the line still
    // waiting and writes the rest.
    conversion.finish();
    return sink.bytes;
}

struct reading_case {
    const char* name;
    std::string input;
    std::string expected;
};

// With its LF this line fills a read exactly: 65,534 + 1 = 65,535 bytes stored.
const std::string x65534(piece_size - 1, 'x');
// This fills a read with no room for the LF, so the line goes on in the next piece.
const std::string x65535(piece_size, 'x');

// A literal is split after \x1a where a hex digit follows, because the escape would take in "ab"
// as well. Text with a NUL inside is given its length, 13 here, or the string would end at the
// NUL. In the last case 65,528 bytes of x and the 7 of "#define" make 65,535, so the piece ends
// right after the directive and " X" comes in the next one.
const reading_case reading_cases[] = {
    {"lf and cr lf read alike", "ab\r\ncd\n", "ab\r\ncd\r\n"},
    {"last line without lf", "ab\nif", "ab\r\n.if\r\n"},
    {"lone cr vanishes", "a\rb\n", "ab\r\n"},
    {"second cr of two is stored, then dropped", "a\r\r\n", "a\r\n"},
    {"third cr is tested again", "a\r\r\rb\n", "ab\r\n"},
    {"cr at the end of the input", "ab\r", "ab\r\n"},
    {"cr only lines run together", "ab\rcd\r", "abcd\r\n"},
    {"0x1a first ends the input",
     "\x1a"
     "ab\n",
     ""},
    {"0x1a ends the line only", "abc\x1a\n", "abc\r\n\r\n"},
    {"0x1a after cr",
     "ab\r\x1a"
     "cd\n",
     "ab\r\ncd\r\n"},
    {"0x1a at the start of a later read", "list\n\x1alist\n", ".list\r\n"},
    {"two 0x1a", "x\x1a\x1ay\n", "x\r\n"},
    {"a dropped cr stores nothing",
     "\r\x1a"
     "x\n",
     ""},
    {"a stored cr is a line",
     "\r\r\x1a"
     "x\n",
     "\r\nx\r\n"},
    {"a lone cr at the end", "\r", ""},
    {"two crs at the end", "\r\r", "\r\n"},
    {"nul ends the text of its line", std::string("a\0 list\nlist\n", 13), "a\r\n.list\r\n"},
    {"high bytes pass", "\x80\xff\xbb\n", "\x80\xff\xbb\r\n"},
    {"empty input", "", ""},
    {"empty lines", "\n\r\n\n", "\r\n\r\n\r\n"},
    // pieces: a read stores 65,535 bytes, the LF among them
    {"cr lf just fits", x65534 + "\r\n", x65534 + "\r\n"},
    {"a full piece, then its cr lf", x65535 + "\r\nif\n", x65535 + "\r\n.if\r\n"},
    {"a full piece at the end", x65535, x65535 + "\r\n"},
    {"a full piece and one more byte", x65535 + "x", x65535 + "x\r\n"},
    {"a full piece, then 0x1a",
     x65535 + "\x1a"
              "more\n",
     x65535 + "\r\n"},
    {"a nul fills the piece", x65534 + std::string(1, '\0') + "yy\n", x65534 + "yy\r\n"},
    {"a stored cr fills the piece", x65534 + "\r\ry\n", x65534 + "y\r\n"},
    {"dropped crs do not count", "a\r" + x65534 + "\n", "a" + x65534 + "\r\n"},
    {"a directive that ends a piece stays", x65535.substr(7) + "#define X\n", x65535.substr(7) + "#define X\r\n"},
};

TEST(Converter, AppliesTheReadingRules)
{
    for (const auto& c : reading_cases)
        EXPECT_TRUE(converted(c.input) == c.expected) << c.name;  // not printed: some are long
}

TEST(Converter, ChunkSizesDoNotMatter)
{
    // The cases of a few bytes are first walked in finish(), whatever the split, as convert()
    // waits for chunk_size new bytes or a whole read. The cases around 65,535 bytes are those
    // where a split can change when the walk runs.
    const std::vector<std::vector<std::size_t>> splits = {{1}, {2}, {3, 1}, {31, 33}, {65535}, {65537, 7}};
    for (const auto& c : reading_cases)
        for (const auto& chunks : splits)
            EXPECT_TRUE(converted(c.input, chunks) == c.expected) << c.name << ", first chunk " << chunks[0];
}

TEST(Converter, RandomLinesInRandomChunks)
{
    // Lines of every shape that the converter tells apart, split anywhere.
    const std::string parts[] = {"list",
                                 " EQU ",
                                 "H'1F'",
                                 "'",
                                 "H",
                                 "\r",
                                 "\r\n",
                                 "\n",
                                 ";",
                                 " #define X ",
                                 "__badram 1-2",
                                 "\x80",
                                 "\xe9" + std::string("f"),
                                 std::string(1, '\0'),
                                 "x",
                                 "  "};
    // The seed is fixed and the numbers are used without a library distribution, so every run
    // builds the same input and the same chunks.
    std::mt19937 random(12345);
    std::string input;
    while (input.size() < 300000) {
        const std::size_t part = random() % std::size(parts);
        input += parts[part];
        // The parts average about 3 bytes, so 5,000 of them add some 16,000; with 70,000 or more
        // for each long line, an input of 300,000 bytes gets three or four on average. Each is
        // longer than the 65,535 bytes that a read stores.
        if (random() % 5000 == 0)
            input += std::string(70000 + random() % 1000, 'y');  // a line in pieces
    }
    // The measure is the converter's own output for the input given at once: this test shows that
    // splits agree, not that the output is right.
    const std::string whole = converted(input, {input.size()});
    for (int round = 0; round < 20; ++round) {
        std::vector<std::size_t> chunks;
        // Rounds 0 to 9 draw sizes of 1 to 100, the others up to 100,000, which is more than
        // chunk_size. In the small rounds 200 sizes cover at most 20,000 bytes, and the last size
        // repeats for the rest of the input.
        for (int i = 0; i < 200; ++i)
            chunks.push_back(1 + random() % (round < 10 ? 100 : 100000));
        EXPECT_TRUE(converted(input, chunks) == whole) << "round " << round;
    }
}

TEST(Converter, LinesOfManyPiecesAgreeWithTheReference)
{
    // Lines longer than the fuzzer's inputs: a stop byte just before, at and
    // just after the end of the first and the second piece.
    constexpr std::size_t piece = piece_size;
    std::string code;
    // The text has no line end, so it is one line until a stop is put in. The furthest stop is at
    // 2 * piece + 1, which leaves more than a whole piece after it.
    while (code.size() < 3 * piece + 100)
        code += "x EQU H'1' if ";
    const std::string stops[] = {"\r", std::string(1, '\0'), "\x1a", "\r\n", "\r\r"};
    std::mt19937 random(777);
    // The repeated text is 14 bytes long and 65,535 = 14 * 4,681 + 1, so the stops around the
    // first piece's end fall before "x", after it and after the space. Around the second they fall
    // one byte later each, the last one inside "EQU".
    for (const std::size_t end_of_piece : {piece, 2 * piece})
        for (const std::size_t at : {end_of_piece - 1, end_of_piece, end_of_piece + 1})
            for (const auto& stop : stops) {
                // The closing "list" line shows that the line after the pieces is converted as a
                // plain line again.
                const std::string input = code.substr(0, at) + stop + code.substr(at) + "\nlist\n";
                const std::string expected = reference_output(input, false).output;
                std::vector<std::size_t> chunks;
                for (int i = 0; i < 40; ++i)
                    chunks.push_back(1 + random() % 20000);
                // 7 + 65,529 = 65,536, so the second chunk brings the new input to exactly
                // chunk_size, the least at which convert() walks it without a whole read.
                for (const auto& split :
                     {std::vector<std::size_t>{input.size()}, {converter::chunk_size}, {7, 65529}, chunks})
                    EXPECT_TRUE(converted(input, split) == expected)
                        << "stop " << static_cast<int>(stop[0]) << " at " << at << ", first chunk " << split[0];
            }
}

TEST(Converter, TheLastLineIsConvertedAfterAnEmptyRead)
{
    // As a file is read: space() is asked for once more, and the read finds
    // the end of the file.
    string_sink sink;
    converter& conversion = the_converter();
    conversion.start(case_mode::folded, sink);
    convert_bytes(conversion, std::span<const char>("list\nendif H'1F'", 17));
    (void)conversion.space();
    // space() only moves what is left to the front, and convert() alone counts bytes in, so the
    // extra call changed nothing. The second line has no LF and is converted because finish()
    // walks with input_ended set.
    conversion.finish();
    EXPECT_EQ(sink.bytes, ".list\r\n.endif 0x1F\r\n");
}

TEST(Converter, NothingAfterTheEndOfTextIsConverted)
{
    string_sink sink;
    converter& conversion = the_converter();
    conversion.start(case_mode::folded, sink);
    // It is told once the converter holds a whole read after it.
    convert_bytes(conversion, std::span<const char>("if\n\x1a", 4));
    // Once "if" and its LF are converted, the 0x1A and read_most bytes remain, one more than
    // holds_a_read() asks for, so the end is found before finish().
    convert_bytes(conversion, std::string(read_most, 'x'));
    EXPECT_TRUE(conversion.ended());
    // convert() returns at once after the end, before it counts these bytes as input.
    convert_bytes(conversion, std::span<const char>("list\n", 5));
    conversion.finish();
    EXPECT_EQ(sink.bytes, ".if\r\n");
}

TEST(Converter, WritesEndAtMultiplesOfTheChunkSize)
{
    // Each write but the last ends where a chunk of output does, whatever
    // the lines, so that a file is written in whole chunks; the bytes are
    // those of one conversion at once.
    class recording_sink final : public byte_sink {
    public:
        void write(const char* data, std::size_t size) override
        {
            // The end is taken before the append, while bytes.size() is still the offset at which
            // this write begins.
            ends.push_back(bytes.size() + size);
            bytes.append(data, size);
        }
        std::string bytes;
        std::vector<std::size_t> ends;
    };
    std::string lines;
    while (lines.size() < 400000)
        lines += "NAME_" + std::to_string(lines.size() % 977) + "   EQU H'1F'   ; a comment\n";
    // The 70,000 bytes send a line through the reading rules in pieces, where the line end written
    // after an unfinished piece is taken back from the output. The writes must stay aligned
    // through that too.
    const std::string long_lines = lines.substr(0, 100000) + std::string(70000, 'y') + "\n" + lines.substr(0, 200000);
    for (const std::string& input : {lines, long_lines}) {
        recording_sink sink;
        converter& conversion = the_converter();
        conversion.start(case_mode::folded, sink);
        for (std::size_t at = 0; at < input.size(); at += 1000)
            convert_bytes(conversion,
                          std::span<const char>(input.data() + at, std::min<std::size_t>(1000, input.size() - at)));
        conversion.finish();
        EXPECT_TRUE(sink.bytes == converted(input, {input.size()}));
        // At least three writes are needed for the loop below to check two or more.
        ASSERT_GT(sink.ends.size(), 2U);
        // The last write is left out because finish() hands on whatever remains. Before it,
        // hand_on() rounds down: of 70,000 bytes held it writes 65,536 and keeps 4,464.
        for (std::size_t i = 0; i + 1 < sink.ends.size(); ++i)
            EXPECT_EQ(sink.ends[i] % converter::chunk_size, 0U) << "write " << i;
    }
}

TEST(Converter, CaseModeHoldsForEveryLine)
{
    // In exact mode "IF" is a keyword but the mixed "List" is not; folded mode takes both and
    // writes them in lower case. The second line shows that the mode lasts past the first.
    EXPECT_EQ(converted("IF\nList\n", {1}, case_mode::exact), ".IF\r\nList\r\n");
    EXPECT_EQ(converted("IF\nList\n", {1}, case_mode::folded), ".if\r\n.list\r\n");
}

}  // namespace
