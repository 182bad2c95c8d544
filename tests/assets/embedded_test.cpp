// The copies of the assets compiled into the non-Windows builds: the same bytes as the
// committed files, under the types and names the program looks them up by.
#include "asset_bytes.h"
#include "resources/embedded.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>

namespace {

struct Entry {
    const char* type;
    const char* name;
    const char* file;
};

const std::array expected{
    Entry{"WAVE", "ACT", "act.wav"},
    Entry{"WAVE", "DEAC", "deac.wav"},
    Entry{"ICON", "VERRIMOT", "verrimot.ico"},
};

TEST(EmbeddedResources, AreByteIdenticalToTheCommittedFiles) {
    const auto table = resources::embeddedResources();
    for (const Entry& entry : expected) {
        const auto found = std::find_if(table.begin(), table.end(), [&](const auto& resource) {
            return resource.type == entry.type && resource.name == entry.name;
        });
        ASSERT_NE(found, table.end()) << entry.type << "/" << entry.name << " is not embedded";
        const assets::Bytes committed = assets::readCommitted(entry.file);
        EXPECT_TRUE(std::equal(found->bytes.begin(), found->bytes.end(), committed.begin(),
                               committed.end()))
            << entry.type << "/" << entry.name << ": " << found->bytes.size() << " bytes embedded, "
            << entry.file << " has " << committed.size();
    }
}

} // namespace
