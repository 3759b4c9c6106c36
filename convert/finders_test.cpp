// Each finder against a loop over the bytes with its class's predicate, for
// every byte value at every place of a window and from every offset; and
// each block form the passes use against the predicate: what the compile-
// time proof shows of the derivation, these show of the code the compiler
// made from it.
#include "byte_classes.h"
#include "directives.h"
#include "finders.h"
#include "hex_constants.h"
#include "keywords.h"
#include "reading_rules.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

constexpr std::size_t window = 4 * vec::width;  // two of the finder's windows of 64 bytes

// The places of text[from, end) where the class holds, one byte at a time.
template <byte_class Holds>
std::vector<std::size_t> plain_loop(const std::string& text, std::size_t from, std::size_t end)
{
    std::vector<std::size_t> found;
    for (std::size_t at = from; at < end; ++at)
        if (Holds(static_cast<unsigned char>(text[at])))
            found.push_back(at);
    return found;
}

template <byte_class Holds>
std::vector<std::size_t> finder_of(const std::string& text, std::size_t from, std::size_t end)
{
    std::vector<std::size_t> found;
    vec::finder<Holds> finder(text.data(), from, end);
    for (std::size_t at = finder.next(); at < end; at = finder.next())
        found.push_back(at);
    return found;
}

// A byte that the class does not hold, to stand around the one tested.
template <byte_class Holds>
char neutral_byte()
{
    for (int byte = 0; byte < 256; ++byte)
        if (!Holds(static_cast<unsigned char>(byte)))
            return static_cast<char>(byte);
    return 0;
}

template <byte_class Holds>
void expect_finder_is_its_plain_loop(const char* name)
{
    // The finder reads 64 bytes past the end it is given.
    std::string text(window + 2 * vec::width, neutral_byte<Holds>());
    for (int value = 0; value < 256; ++value) {
        const std::string row = std::string(name) + ", byte " + std::to_string(value);
        // Alone at each place of the window, the finder starting at 0.
        for (std::size_t at = 0; at < window; ++at) {
            text[at] = static_cast<char>(value);
            ASSERT_EQ(finder_of<Holds>(text, 0, window), plain_loop<Holds>(text, 0, window)) << row << " at " << at;
            text[at] = neutral_byte<Holds>();
        }
        // Among different bytes, with every value at every place, the finder
        // starting at every offset of its first window and ending anywhere.
        std::string mixed = text;
        for (std::size_t at = 0; at < window; ++at)
            mixed[at] = static_cast<char>(static_cast<std::size_t>(value) + 37 * at);
        for (std::size_t from = 0; from < 2 * vec::width; ++from) {
            const std::size_t end = window - (from * 7 + static_cast<std::size_t>(value)) % (2 * vec::width);
            ASSERT_EQ(finder_of<Holds>(mixed, from, end), plain_loop<Holds>(mixed, from, end))
                << row << " from " << from << " to " << end;
        }
    }
}

TEST(Finders, EachFinderFindsWhatItsPlainLoopFinds)
{
    expect_finder_is_its_plain_loop<stops_text>("text stop");
    expect_finder_is_its_plain_loop<is_identifier_char>("identifier");
    expect_finder_is_its_plain_loop<ends_code>("code end");
    expect_finder_is_its_plain_loop<is_key_start>("key start");
    expect_finder_is_its_plain_loop<is_directive_start>("directive start");
    expect_finder_is_its_plain_loop<is_constant_quote>("quote");
}

TEST(Finders, FinderStepsThroughEveryHit)
{
    // Hits at each place of two windows, before a hit where the text ends.
    std::string text(230, 'x');
    for (const std::size_t at : {0U, 1U, 31U, 32U, 63U, 64U, 65U, 127U, 150U, 160U})
        text[at] = '\'';
    vec::finder<is_constant_quote> quotes(text.data(), 1, 160);
    std::string found;
    std::size_t at = quotes.next();
    for (; at < 160; at = quotes.next())
        found += std::to_string(at) + " ";
    EXPECT_EQ(found, "1 31 32 63 64 65 127 150 ");
    EXPECT_EQ(at, 160u);
}

#ifndef QCONV_NO_VECTOR_UNIT
// A block form gives, bit for bit, the predicate of each byte.
template <class Test, byte_class Holds>
void expect_block_form_is_its_predicate(const char* name)
{
    for (int value = 0; value < 256; ++value) {
        char bytes[vec::width];
        for (std::size_t at = 0; at < vec::width; ++at)
            bytes[at] = static_cast<char>(static_cast<std::size_t>(value) + 37 * at);
        std::uint32_t expected = 0;
        for (std::size_t at = 0; at < vec::width; ++at)
            expected |= std::uint32_t{Holds(static_cast<unsigned char>(bytes[at]))} << at;
        EXPECT_EQ(vec::bits(Test().in(vec::load(bytes))), expected) << name << ", byte " << value;
    }
}

TEST(Finders, EachBlockFormIsItsPredicateAtEveryPlace)
{
    // The classes as the passes test them (looked up where the unit looks
    // up and it pays), and every class by its computed ranges.
    expect_block_form_is_its_predicate<vec::class_test<is_identifier_char>, is_identifier_char>("identifier");
    expect_block_form_is_its_predicate<vec::class_test<is_key_start>, is_key_start>("key start");
    expect_block_form_is_its_predicate<vec::computed_test<is_identifier_char>, is_identifier_char>("identifier");
    expect_block_form_is_its_predicate<vec::computed_test<is_key_start>, is_key_start>("key start");
    expect_block_form_is_its_predicate<vec::computed_test<ends_code>, ends_code>("code end");
    expect_block_form_is_its_predicate<vec::computed_test<stops_text>, stops_text>("text stop");
    expect_block_form_is_its_predicate<vec::computed_test<is_directive_start>, is_directive_start>("directive start");
    expect_block_form_is_its_predicate<vec::computed_test<is_constant_quote>, is_constant_quote>("quote");
}
#endif

}  // namespace
