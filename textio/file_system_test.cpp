// Files as plain bytes: identities, an output opened without emptying it.
#include "file_system.h"

#include "tests/support/scratch_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the file calls on real files and devices, comparing the facts got through a descriptor with
// those got through a name, and what a write leaves behind. The tests share no state: each makes
// the files it needs, so they can run in any order. A failed open stops its test at once, since
// the later calls need the descriptor.
TEST(FileSystem, IdentityIsOfTheFileNotTheName)
{
    const std::string path = make_scratch_file("x");
    // The same single byte as the first file, so size and content cannot tell the two apart and
    // only the identity can.
    const std::string other = make_scratch_file("x");
    file_facts opened{};
    const int fd = sys_open_read(path.c_str(), opened);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(opened.regular);
    EXPECT_EQ(opened.stamp.size, 1u);
    file_facts open_file{};
    ASSERT_TRUE(sys_facts(fd, open_file));
    EXPECT_EQ(open_file.identity, opened.identity);
    file_facts named{};
    ASSERT_EQ(sys_facts_of_name(path.c_str(), named), name_identity::found);
    EXPECT_EQ(named.identity, open_file.identity);
    // Nothing writes between the two looks, so the times must agree exactly.
    EXPECT_EQ(named.stamp.time, open_file.stamp.time);
    ASSERT_EQ(sys_facts_of_name(other.c_str(), named), name_identity::found);
    EXPECT_NE(named.identity, open_file.identity);
    EXPECT_TRUE(sys_close(fd));
}

TEST(FileSystem, OnlyANameThatReachesNoFileHasNoIdentity)
{
    const std::string file = make_scratch_file("x");
    const std::string names[] = {
        file + ".absent",              // does not exist
        file + "/x",                   // a file on the way is no directory
        file + std::string(300, 'n'),  // too long for a name
    };
    for (const std::string& name : names) {
        file_facts facts{};
        // An answer of unknown fails here too: it is kept apart from no_file.
        EXPECT_EQ(sys_facts_of_name(name.c_str(), facts), name_identity::no_file) << name;
    }
}

TEST(FileSystem, OutputIsEmptiedOnlyWhenAskedTo)
{
    const std::string path = make_scratch_file("old content");
    file_place made{};
    const int fd = sys_open_output(path.c_str(), {}, made);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(made.name, nullptr);  // it exists: none was made
    EXPECT_EQ(read_whole_file(path), "old content");
    // Without this, the three bytes would overwrite only the start and leave "new content".
    ASSERT_TRUE(sys_empty(fd));
    EXPECT_EQ(sys_write(fd, "new", 3), 3);
    EXPECT_TRUE(sys_close(fd));
    EXPECT_EQ(read_whole_file(path), "new");
}

TEST(FileSystem, DirectoryIsNotAnInput)
{
    file_facts facts{};
    EXPECT_LT(sys_open_read(".", facts), 0);
}

#ifndef _WIN32
TEST(FileSystem, FullDiskIsAFailedWrite)
{
    file_place made{};
    const int fd = sys_open_output("/dev/full", {}, made);
    ASSERT_GE(fd, 0);
    file_facts facts{};
    ASSERT_TRUE(sys_facts(fd, facts));
    EXPECT_FALSE(facts.regular);
    // The device opens normally and refuses the data only when written, so the error must come
    // from this call.
    EXPECT_EQ(sys_write(fd, "lost", 4), -1);
    sys_close(fd);
}
#endif

}  // namespace
