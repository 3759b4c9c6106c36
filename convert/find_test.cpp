// The find against a plain loop over the bytes with the byte classes: the
// same places in the same order, words with their lengths, for texts that
// begin at every place of a block.
#include "find.h"
#include "keywords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

struct place {
    std::size_t at;
    std::size_t word;
    bool operator==(const place&) const = default;
};

// What the find gives for a byte that is no identifier character: every
// byte of is_event and of is_key_start.
bool gives(unsigned char byte)
{
    return is_event(byte) || is_key_start(byte);
}

std::vector<place> plain_loop(const std::string& text, std::size_t from)
{
    std::vector<place> found;
    const auto identifier = [&text](std::size_t at) {
        return is_identifier_char(static_cast<unsigned char>(text[at]));
    };
    for (std::size_t at = from; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (identifier(at) && is_key_start(byte) && (at == from || !identifier(at - 1))) {
            std::size_t end = at;
            while (end < text.size() && identifier(end))
                ++end;
            found.push_back({at, std::min(end - at, longest_key + 1)});
        } else if (!identifier(at) && gives(byte)) {
            found.push_back({at, 0});
        }
    }
    return found;
}

TEST(Find, GivesThePlacesOfAPlainLoop)
{
    const std::string alphabet = std::string("  \n;#'\r\x1a\x80\xbb\xa3\t\xe9\x7f") + "aiLeEnM_x9$.H";
    std::mt19937 random(4321);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const std::size_t size = 1 + random() % 400;
        while (text.size() < size) {
            if (random() % 8 == 0)
                text += std::string(1 + random() % 70, "ix"[random() % 2]);  // a word across blocks
            else
                text += alphabet[random() % alphabet.size()];
        }
        for (std::size_t from = 0; from < vec::block_size && from < text.size(); ++from) {
            std::string padded = text;
            padded.append(vec::text_padding, '\0');
            std::vector<place> found;
            vec::for_each_place(
                padded.data(), from,
                [&](std::size_t at, std::size_t word) {
                    if (at < text.size())
                        found.push_back({at, std::min(word, longest_key + 1)});
                    return at < text.size();
                },
                [](std::size_t /*next*/) { return true; });
            EXPECT_TRUE(found == plain_loop(text, from)) << "round " << round << ", from " << from;
        }
    }
}

}  // namespace
