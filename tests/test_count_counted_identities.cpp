// The identities of the files a count of several paths has counted, held
// against a plain map of the same rule on random identities.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <utility>

#include "count/counted_identities.h"

TEST(CountedIdentities, TakesAFileOnlyForThePathItWasFirstCountedFor)
{
    CountedIdentities files;
    EXPECT_TRUE(files.Take({1, 10}, 0));
    EXPECT_TRUE(files.Take({1, 10}, 0)); // the same path's walk may reach it again
    EXPECT_FALSE(files.Take({1, 10}, 1));
    EXPECT_TRUE(files.Take({2, 10}, 1)); // another device: another file
    EXPECT_FALSE(files.Take({2, 10}, 0));
    EXPECT_EQ(files.Size(), 2u);
}

TEST(CountedIdentities, AgreesWithAPlainMapThroughEveryGrowth)
{
    std::mt19937_64 random(20270103);
    CountedIdentities files;
    std::map<FolderIdentity, std::uint32_t> model;
    // Few devices and dense node numbers, as file systems give them, with
    // many files met again, so that the table grows many times over and
    // probes run long.
    for (std::uint32_t place = 0; place < 4000; ++place)
    {
        for (int i = 0; i < 50; ++i)
        {
            const FolderIdentity file = {random() % 3 + 0x801, random() % 150000};
            const auto found = model.emplace(file, place);
            ASSERT_EQ(files.Take(file, place), found.first->second == place)
                << file.first << ":" << file.second << " at " << place;
        }
    }
    EXPECT_EQ(files.Size(), model.size());
}
