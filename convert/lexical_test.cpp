// The vector form of every lexical rule against its scalar form, for every byte.
#include "classify.h"
#include "directives.h"
#include "hex_constants.h"
#include "keywords.h"
#include "lexical.h"
#include "reading_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

bool bit(const std::uint8_t* bitmap, std::size_t at)
{
    return (bits_at(bitmap, at) & 1) != 0;
}

TEST(Lexical, ClassifierMarksWhatTheScalarRulesSay)
{
    // Every byte value, at several places within a block.
    std::string text;
    for (int round = 0; round < 3; ++round)
        for (int byte = 0; byte < 256; ++byte)
            text += static_cast<char>((byte * 7 + round * 13) % 256);
    text += std::string(vec::width, '\0');
    const auto marks = std::make_unique<text_marks>();
    classify(text.data(), 0, text.size() - vec::width, *marks);
    for (std::size_t at = 0; at + vec::width < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        EXPECT_EQ(bit(marks->text_stop, at), stops_text(byte)) << int(byte);
        EXPECT_EQ(bit(marks->code_end, at), ends_code(byte)) << int(byte);
        EXPECT_EQ(bit(marks->identifier, at), is_identifier_char(byte)) << int(byte);
        const bool word_start = at == 0 || !is_identifier_char(static_cast<unsigned char>(text[at - 1]));
        EXPECT_EQ(bit(marks->key_start, at), is_key_letter(byte) && word_start) << int(byte);
        EXPECT_EQ(bit(marks->special, at), is_quote(byte) || may_begin_directive(byte)) << int(byte);
    }
}

TEST(Lexical, PackedFoldingIsFoldingOnWords)
{
    // Two identifier characters are equal packed and folded exactly when
    // they are equal folded.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const auto x = static_cast<unsigned char>(a);
            const auto y = static_cast<unsigned char>(b);
            if (!is_identifier_char(x) || !is_identifier_char(y))
                continue;
            const bool folded_equal = fold(seven_bits(x)) == fold(seven_bits(y));
            EXPECT_EQ(fold_word_packed(seven_bits_packed(x)) == fold_word_packed(seven_bits_packed(y)), folded_equal)
                << a << " " << b;
        }
    }
    EXPECT_EQ(seven_bits_packed(~packed_chars{0}), 0x7F7F7F7F7F7F7F7Fu);
}

TEST(Lexical, SevenBitsDecide)
{
    EXPECT_TRUE(is_identifier_char(0xE9));   // "i"
    EXPECT_TRUE(ends_code(0xBB));            // ";"
    EXPECT_TRUE(ends_code(0x80));            // NUL
    EXPECT_TRUE(may_begin_directive(0xA3));  // "#"
    EXPECT_FALSE(is_quote(0xA7));            // a quote is the byte itself
    EXPECT_FALSE(stops_text(0x8A));          // and so is a LF
    EXPECT_EQ(fold('['), '[');               // folding touches letters only
}

}  // namespace
