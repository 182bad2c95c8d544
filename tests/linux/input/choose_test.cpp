// The choice of the input path, on stand-in paths: which one is taken, which ones are asked,
// and what the program ends with when none can be had. The refusal, as it is composed from the
// table's rows. And the real table, which must offer every path the build compiles.
#include "platform/linux/input/choose.h"

#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using lnx::input::Choice;
using lnx::input::Desktop;
using lnx::input::Offer;
using lnx::input::Path;

// The paths asked, in order.
std::vector<std::string> asked;

class StandIn final : public lnx::input::Input {
public:
    explicit StandIn(std::string path)
        : name(std::move(path)) {}
    bool cursorPosition(platform::Point&) override { return false; }
    bool moveCursor(std::int32_t, std::int32_t) override { return false; }
    void setPrimaryButton(bool) override {}
    lnx::input::Size primaryMonitor() override { return {}; }
    std::string name;
};

template <const char* name>
Offer opens(const Desktop&) {
    asked.emplace_back(name);
    return Offer::opened(std::make_unique<StandIn>(name));
}
template <const char* name>
Offer isNotHere(const Desktop&) {
    asked.emplace_back(name);
    return Offer::notHere();
}
template <const char* name>
Offer fails(const Desktop&) {
    asked.emplace_back(name);
    return Offer::failed(std::string(name) + " failed");
}

template <const char* name>
Offer lacks(const Desktop&) {
    asked.emplace_back(name);
    return Offer::lacking("its compositor offers no " + std::string(name));
}

constexpr char x11[] = "x11";
constexpr char gnome[] = "gnome";
constexpr char kde[] = "kde";

Path x11Path(Offer (*offer)(const Desktop&)) {
    return {"x11", "X11 sessions", "an X11 session", offer};
}
Path gnomePath(Offer (*offer)(const Desktop&)) {
    return {"gnome", "GNOME's Wayland session", "GNOME", offer};
}

TEST(ChooseInput, TakesTheFirstPathThatIsHereAndAsksNoFurther) {
    const std::string refused =
        lnx::input::refusal(std::array{x11Path(isNotHere<x11>), gnomePath(isNotHere<gnome>)});
    const struct {
        const char* what;
        std::vector<Path> table;
        const char* chosen; // nullptr: none, and the program ends with `ending`
        std::string ending;
        std::vector<std::string> asked;
    } cases[] = {
        {"an X11 session", {x11Path(opens<x11>), gnomePath(opens<gnome>)}, "x11", "", {"x11"}},
        {"GNOME's Wayland session",
         {x11Path(isNotHere<x11>), gnomePath(opens<gnome>)},
         "gnome",
         "",
         {"x11", "gnome"}},
        {"a Wayland session no path is for",
         {x11Path(isNotHere<x11>), gnomePath(isNotHere<gnome>)},
         nullptr,
         refused,
         {"x11", "gnome"}},
        {"GNOME's session that cannot be opened",
         {x11Path(isNotHere<x11>), gnomePath(fails<gnome>)},
         nullptr,
         "gnome failed",
         {"x11", "gnome"}},
        // An X server without XTest: refused with the reason, not accepted with its clicks
        // lost; and no other path is asked.
        {"an X11 session without XTest",
         {x11Path(fails<x11>), gnomePath(opens<gnome>)},
         nullptr,
         "x11 failed",
         {"x11"}},
        // A compositor that offers only a part of what a path needs: the refusal, saying what
        // it lacks, and no later path is asked.
        {"a compositor that lacks a protocol",
         {x11Path(isNotHere<x11>), gnomePath(lacks<gnome>), x11Path(opens<x11>)},
         nullptr,
         lnx::input::refusal(std::array{x11Path(isNotHere<x11>), gnomePath(isNotHere<gnome>),
                                        x11Path(isNotHere<x11>)},
                             "its compositor offers no gnome"),
         {"x11", "gnome"}},
    };
    for (const auto& c : cases) {
        asked.clear();
        Choice choice = lnx::input::choose(c.table, Desktop{});
        SCOPED_TRACE(c.what);
        if (c.chosen != nullptr) {
            ASSERT_NE(choice.input, nullptr);
            EXPECT_EQ(dynamic_cast<StandIn&>(*choice.input).name, c.chosen);
            EXPECT_EQ(choice.ending, "");
        } else {
            EXPECT_EQ(choice.input, nullptr);
            EXPECT_EQ(choice.ending, c.ending);
        }
        EXPECT_EQ(asked, c.asked);
    }
}

TEST(ChooseInput, TheRefusalNamesWhereEveryPathWorksAndHowToGetThere) {
    const std::array two{x11Path(isNotHere<x11>), gnomePath(isNotHere<gnome>)};
    EXPECT_EQ(lnx::input::sessionsThatWork(two), "X11 sessions and GNOME's Wayland session");
    EXPECT_EQ(lnx::input::refusal(two),
              "Verrimot cannot work in this Wayland session: there it can neither move the "
              "pointer nor click, nor see where the pointer is. It works in X11 sessions and "
              "GNOME's Wayland session: log out, choose an X11 session or GNOME on the login "
              "screen, and start Verrimot again.");
    EXPECT_EQ(lnx::input::refusal(two, "its compositor offers no virtual pointer"),
              "Verrimot cannot work in this Wayland session: its compositor offers no virtual "
              "pointer. It works in X11 sessions and GNOME's Wayland session: log out, choose an "
              "X11 session or GNOME on the login screen, and start Verrimot again.");
    const std::array three{x11Path(isNotHere<x11>), gnomePath(isNotHere<gnome>),
                           Path{"kde", "KDE Plasma's Wayland session", "Plasma", isNotHere<kde>}};
    EXPECT_EQ(lnx::input::sessionsThatWork(three),
              "X11 sessions, GNOME's Wayland session and KDE Plasma's Wayland session");
    EXPECT_NE(lnx::input::refusal(three).find("choose an X11 session, GNOME or Plasma on the "
                                              "login screen"),
              std::string::npos);
}

// A path whose folder is compiled but whose row was left out of the table would never be
// offered: its sessions refused, although the program could work there.
TEST(ChooseInput, TheTableOffersEveryPathTheBuildCompilesInItsOrder) {
    std::string names;
    for (const Path& path : lnx::input::paths()) {
        names += (names.empty() ? "" : " ") + std::string(path.name);
    }
    EXPECT_EQ(names, VERRIMOT_INPUT_PATHS);
}

} // namespace
