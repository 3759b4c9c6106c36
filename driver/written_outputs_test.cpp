// The written outputs: every one added is found, whatever the order and count.
#include "written_outputs.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(WrittenOutputs, FindsEveryOutputAddedAndNoOther)
{
    constexpr std::size_t count = 1000;  // runs of many sizes, and merges that carry far
    std::vector<written_output> entries(count);
    std::vector<written_output> scratch(count);
    written_outputs<written_output> written(entries.data(), scratch.data(), count);
    std::mt19937_64 random(22);
    std::vector<file_identity> added;
    for (std::size_t i = 0; i < count; ++i) {
        const file_identity output{random() % 4, random() % 100000};
        written.add({output, {0, i}});
        added.push_back(output);
        ASSERT_NE(written.find(output), nullptr) << i;
        EXPECT_EQ(written.find(output)->output, output);
    }
    for (const file_identity& output : added)
        EXPECT_NE(written.find(output), nullptr);
    EXPECT_EQ(written.find({5, 0}), nullptr);
    EXPECT_EQ(written.find({0, 100000}), nullptr);
}

}  // namespace
