// The desktop entry that lets a copy of the program use KWin's fake input: its Exec= names the
// path in a form KWin (Qt's QProcess::splitCommand: double quotes group, nothing is unescaped)
// and the desktop entry format read alike, a path with no such form gets no entry, and the
// entry goes where the XDG base directory rules put the user's applications.
#include "platform/linux/input/kde/kde_grant.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using lnx::input::kde::dataHome;
using lnx::input::kde::execWord;
using lnx::input::kde::grantEntry;
using lnx::input::kde::grantFile;
using lnx::input::kde::PathProblem;
using lnx::input::kde::pathProblem;
using lnx::input::kde::shown;

TEST(KdeGrant, ExecNamesThePathInDoubleQuotesWithNothingEscaped) {
    // Inside double quotes the characters the format reserves stand for themselves, and
    // splitCommand keeps them too: blanks, quotes of the other kind, the shell's specials.
    for (const std::string path : {
             "/usr/bin/verrimot",
             "/home/ann/My Apps/verrimot",
             "/opt/ lead and trail /verrimot",
             "/opt/it's/verrimot",
             "/opt/#1;a&b|c/verrimot",
             "/opt/<a>~*?(b)[c]{d}=e!/verrimot",
             "/opt/ümlaut/日本/verrimot",
         }) {
        EXPECT_EQ(execWord(path), "\"" + path + "\"") << path;
        EXPECT_EQ(pathProblem(path), PathProblem::none) << path;
    }
}

TEST(KdeGrant, APathWithNoFormBothReadAlikeGetsNoEntry) {
    const struct {
        const char* path;
        PathProblem problem;
    } cases[] = {
        // The format wants these escaped in quotes (or doubled: %%); KWin keeps the escape.
        {"/opt/a\"b/verrimot", PathProblem::escapedCharacter},
        {"/opt/a`b/verrimot", PathProblem::escapedCharacter},
        {"/opt/$HOME/verrimot", PathProblem::escapedCharacter},
        {"/opt/a\\b/verrimot", PathProblem::escapedCharacter},
        {"/opt/100%/verrimot", PathProblem::escapedCharacter},
        {"/opt/a\nb/verrimot", PathProblem::controlCharacter},
        {"/opt/a\tb/verrimot", PathProblem::controlCharacter},
        {"/opt/a\rb", PathProblem::controlCharacter},
        {"/opt/\x7f", PathProblem::controlCharacter},
        {"/opt/\xc2\x85", PathProblem::controlCharacter}, // U+0085, a C1 control
        {"/opt/\xff/verrimot", PathProblem::notUtf8},
        {"/opt/\xc3", PathProblem::notUtf8},              // a sequence cut short
        {"/opt/\xc0\xaf/verrimot", PathProblem::notUtf8}, // an overlong '/'
        {"/opt/\xed\xa0\x80", PathProblem::notUtf8},      // a surrogate
        {"/opt/\xf4\x90\x80\x80", PathProblem::notUtf8},  // past U+10FFFF
        {"", PathProblem::notAbsolute},
        {"verrimot", PathProblem::notAbsolute},
        {"build/linux/verrimot", PathProblem::notAbsolute},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pathProblem(c.path), c.problem) << shown(c.path);
        EXPECT_FALSE(execWord(c.path)) << shown(c.path);
        EXPECT_FALSE(grantEntry(c.path)) << shown(c.path);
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

TEST(KdeGrant, TheDataFolderFollowsTheXdgRules) {
    const struct {
        const char* xdgDataHome;
        const char* home;
        const char* folder; // nullptr: none
    } cases[] = {
        {"/srv/ann/data", "/home/ann", "/srv/ann/data"},
        {"/srv/ann/data/", "/home/ann", "/srv/ann/data"},
        {nullptr, "/home/ann", "/home/ann/.local/share"},
        {nullptr, "/home/ann/", "/home/ann/.local/share"},
        {nullptr, "/", "/.local/share"},
        // A value that is not an absolute path is ignored, as if unset.
        {"", "/home/ann", "/home/ann/.local/share"},
        {"data", "/home/ann", "/home/ann/.local/share"},
        {"~/data", "/home/ann", "/home/ann/.local/share"},
        // No absolute HOME either: nowhere to write.
        {nullptr, nullptr, nullptr},
        {nullptr, "", nullptr},
        {"", "", nullptr},
        {nullptr, "ann", nullptr},
        {"data", "home/ann", nullptr},
    };
    for (const auto& c : cases) {
        const auto folder = dataHome(c.xdgDataHome, c.home);
        const std::string said = std::string("XDG_DATA_HOME=") +
                                 (c.xdgDataHome ? c.xdgDataHome : "(unset)") +
                                 " HOME=" + (c.home ? c.home : "(unset)");
        if (c.folder == nullptr) {
            EXPECT_FALSE(folder) << said << " gave " << folder.value_or("");
        } else {
            EXPECT_EQ(folder, std::string(c.folder)) << said;
        }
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

TEST(KdeGrant, AShownPathCannotDriveTheTerminal) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"/opt/a\nb", "/opt/a\\x0ab"},
        {"/opt/\x1b[2J", "/opt/\\x1b[2J"},
        {"/opt/\xc2\x9b"
         "2J",
         "/opt/\\u009b2J"}, // U+009B, the one-character CSI
        {"/opt/ümlaut \"quoted\"", "/opt/ümlaut \"quoted\""},
        {"/opt/\xc2", "/opt/\xc2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(c.text), c.shown);
    }
}

} // namespace
