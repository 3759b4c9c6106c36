// Each vector finder against its plain-loop twin, for every byte value at
// every place of a window and from every offset: the unit a build runs,
// NEON and the others alike, finds what a loop over the bytes finds.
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

// The places of text[from, end) where the test holds, one byte at a time.
template <class Test>
std::vector<std::size_t> plain_loop(const std::string& text, std::size_t from, std::size_t end)
{
    std::vector<std::size_t> found;
    for (std::size_t at = from; at < end; ++at)
        if (Test::holds(static_cast<unsigned char>(text[at])))
            found.push_back(at);
    return found;
}

template <class Test>
std::vector<std::size_t> vector_finder(const std::string& text, std::size_t from, std::size_t end)
{
    std::vector<std::size_t> found;
    vec::finder<Test> finder(text.data(), from, end);
    for (std::size_t at = finder.next(); at < end; at = finder.next())
        found.push_back(at);
    return found;
}

// A byte for which the test does not hold, to stand around the one tested.
template <class Test>
char neutral_byte()
{
    for (int byte = 0; byte < 256; ++byte)
        if (!Test::holds(static_cast<unsigned char>(byte)))
            return static_cast<char>(byte);
    return 0;
}

template <class Test>
void expect_finder_is_its_plain_loop(const char* name)
{
    // The finder reads 64 bytes past the end it is given.
    std::string text(window + 2 * vec::width, neutral_byte<Test>());
    for (int value = 0; value < 256; ++value) {
        const std::string row = std::string(name) + ", byte " + std::to_string(value);
        // Alone at each place of the window, the finder starting at 0.
        for (std::size_t at = 0; at < window; ++at) {
            text[at] = static_cast<char>(value);
            ASSERT_EQ(vector_finder<Test>(text, 0, window), plain_loop<Test>(text, 0, window)) << row << " at " << at;
            text[at] = neutral_byte<Test>();
        }
        // Among different bytes, with every value at every place, the finder
        // starting at every offset of its first window and ending anywhere.
        std::string mixed = text;
        for (std::size_t at = 0; at < window; ++at)
            mixed[at] = static_cast<char>(value + 37 * at);
        for (std::size_t from = 0; from < 2 * vec::width; ++from) {
            const std::size_t end = window - (from * 7 + static_cast<std::size_t>(value)) % (2 * vec::width);
            ASSERT_EQ(vector_finder<Test>(mixed, from, end), plain_loop<Test>(mixed, from, end))
                << row << " from " << from << " to " << end;
        }
    }
}

// Each test on a block gives, bit for bit, its plain test of each byte.
template <class Test>
void expect_block_test_is_its_plain_test(const char* name)
{
    for (int value = 0; value < 256; ++value) {
        char bytes[vec::width];
        for (std::size_t at = 0; at < vec::width; ++at)
            bytes[at] = static_cast<char>(value + 37 * at);
        std::uint32_t expected = 0;
        for (std::size_t at = 0; at < vec::width; ++at)
            expected |= std::uint32_t{Test::holds(static_cast<unsigned char>(bytes[at]))} << at;
        EXPECT_EQ(std::get<0>(vec::classify(bytes, Test())), expected) << name << ", byte " << value;
    }
}

TEST(Finders, EachFinderFindsWhatItsPlainLoopFinds)
{
    expect_finder_is_its_plain_loop<vec::text_stop_test>("text stop");
    expect_finder_is_its_plain_loop<vec::identifier_test>("identifier");
    expect_finder_is_its_plain_loop<vec::code_end_test>("code end");
    expect_finder_is_its_plain_loop<vec::key_start_test>("key start");
    expect_finder_is_its_plain_loop<vec::directive_start_test>("directive start");
    expect_finder_is_its_plain_loop<vec::quote_test>("quote");
}

TEST(Finders, EachBlockTestIsItsPlainTestAtEveryPlace)
{
    expect_block_test_is_its_plain_test<vec::text_stop_test>("text stop");
    expect_block_test_is_its_plain_test<vec::identifier_test>("identifier");
    expect_block_test_is_its_plain_test<vec::code_end_test>("code end");
    expect_block_test_is_its_plain_test<vec::key_start_test>("key start");
    expect_block_test_is_its_plain_test<vec::directive_start_test>("directive start");
    expect_block_test_is_its_plain_test<vec::quote_test>("quote");
}

}  // namespace
