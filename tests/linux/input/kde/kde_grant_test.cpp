// The desktop entry that lets a copy of the program use KWin's fake input: its Exec= carries any
// path as itself, and a path no entry can carry gets none.
#include "platform/linux/input/kde/kde_grant.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using lnx::input::kde::execWord;
using lnx::input::kde::grantEntry;
using lnx::input::kde::grantFile;

TEST(KdeGrant, ExecQuotesAndEscapesThePathAsTheFormatWants) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/verrimot", R"("/usr/bin/verrimot")"},
        {"/home/ann/My Apps/verrimot", R"("/home/ann/My Apps/verrimot")"},
        // Inside quotes ", `, $ and \ take a backslash, and every backslash is then doubled as
        // in any string value; a % is doubled as it would start a field code.
        {"/opt/a\"b/verrimot", R"("/opt/a\\"b/verrimot")"},
        {"/opt/a`b$c/verrimot", R"("/opt/a\\`b\\$c/verrimot")"},
        {"/opt/a\\b/verrimot", R"("/opt/a\\\\b/verrimot")"},
        {"/opt/100%/verrimot", R"("/opt/100%%/verrimot")"},
        {"/opt/ümlaut/verrimot", R"("/opt/ümlaut/verrimot")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(execWord(c.path), std::string(c.exec)) << c.path;
    }
}

TEST(KdeGrant, APathNoEntryCanCarryGetsNone) {
    for (const char* path : {"", "verrimot", "build/linux/verrimot", "/opt/a\nb/verrimot",
                             "/opt/a\tb/verrimot", "/opt/a\rb", "/opt/\x7f"}) {
        EXPECT_FALSE(execWord(path)) << path;
        EXPECT_FALSE(grantEntry(path)) << path;
    }
}

TEST(KdeGrant, TheEntryGrantsFakeInputAndShowsInNoMenu) {
    const auto entry = grantEntry("/home/ann/verrimot");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->rfind("[Desktop Entry]\n", 0), 0U);
    for (const char* line :
         {"\nType=Application\n", "\nExec=\"/home/ann/verrimot\"\n", "\nNoDisplay=true\n",
          "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n"}) {
        EXPECT_NE(entry->find(line), std::string::npos) << line;
    }
}

TEST(KdeGrant, EachProgramPathHasAFileOfItsOwn) {
    const std::string one = grantFile("/home/ann/.local/share", "/home/ann/a/verrimot");
    const std::string two = grantFile("/home/ann/.local/share", "/home/ann/b/verrimot");
    EXPECT_NE(one, two);
    EXPECT_EQ(one, grantFile("/home/ann/.local/share", "/home/ann/a/verrimot"));
    EXPECT_EQ(one.rfind("/home/ann/.local/share/applications/verrimot-", 0), 0U);
    EXPECT_EQ(one.substr(one.size() - 8), ".desktop");
}

} // namespace
