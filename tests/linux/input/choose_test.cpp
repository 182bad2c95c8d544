// The choice of the input path, on stand-in paths: which one is taken, which ones are asked,
// and what the program ends with when none can be had, with an X display and without one. The
// refusal, as it is composed from the table's rows. And the real table, which must offer every
// path the build compiles.
#include "platform/linux/input/choose.h"

#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using lnx::input::Choice;
using lnx::input::Desktop;
using lnx::input::Offer;
using lnx::input::Path;
using lnx::input::Recognition;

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

template <const char* name>
Recognition recognisedHere() {
    asked.emplace_back(name);
    return {Recognition::Answer::here};
}
template <const char* name>
Recognition notRecognised() {
    asked.emplace_back(name);
    return {};
}
template <const char* name>
Recognition recognisedLacking() {
    asked.emplace_back(name);
    return {Recognition::Answer::lacking, "its compositor offers no " + std::string(name)};
}
template <const char* name>
Recognition recognisedFailing() {
    asked.emplace_back(name);
    return {Recognition::Answer::failed, std::string(name) + " hides what Verrimot needs"};
}

constexpr char x11[] = "x11";
constexpr char gnome[] = "gnome";
constexpr char kde[] = "kde";

Path x11Path(Offer (*offer)(const Desktop&)) {
    return {"x11", "X11 sessions", "an X11 session", offer, nullptr, ""};
}
Path gnomePath(Offer (*offer)(const Desktop&), Recognition (*recognise)() = notRecognised<gnome>) {
    return {"gnome",   "GNOME's Wayland session",  "GNOME", offer,
            recognise, "start GNOME with Xwayland"};
}
Path kdePath(Recognition (*recognise)()) {
    return {"kde",     "KDE Plasma's Wayland session", "Plasma", isNotHere<kde>,
            recognise, "start KWin with Xwayland"};
}

// The environment's Wayland signs as a test sets them, put back as they were afterwards.
class WaylandEnvironment {
public:
    explicit WaylandEnvironment(const char* waylandDisplay)
        : display_(saved("WAYLAND_DISPLAY"))
        , type_(saved("XDG_SESSION_TYPE")) {
        set("WAYLAND_DISPLAY", waylandDisplay);
        set("XDG_SESSION_TYPE", nullptr);
    }
    ~WaylandEnvironment() {
        set("WAYLAND_DISPLAY", display_ ? display_->c_str() : nullptr);
        set("XDG_SESSION_TYPE", type_ ? type_->c_str() : nullptr);
    }
    WaylandEnvironment(const WaylandEnvironment&) = delete;
    WaylandEnvironment& operator=(const WaylandEnvironment&) = delete;
    WaylandEnvironment(WaylandEnvironment&&) = delete;
    WaylandEnvironment& operator=(WaylandEnvironment&&) = delete;

private:
    static std::optional<std::string> saved(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void set(const char* name, const char* value) {
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    std::optional<std::string> display_;
    std::optional<std::string> type_;
};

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
                           kdePath(notRecognised<kde>)};
    EXPECT_EQ(lnx::input::sessionsThatWork(three),
              "X11 sessions, GNOME's Wayland session and KDE Plasma's Wayland session");
    EXPECT_NE(lnx::input::refusal(three).find("choose an X11 session, GNOME or Plasma on the "
                                              "login screen"),
              std::string::npos);
}

// Without an X display no path can be offered the session: the paths that can tell their
// sessions without one are asked in turn, and the first whose session it is decides what the
// user is told; the X11 path, whose session has an X display by definition, is not asked.
TEST(ChooseInput, WithoutAnXDisplayTheSessionsOwnPathSaysWhatItLacks) {
    const std::array none{x11Path(opens<x11>), gnomePath(opens<gnome>),
                          kdePath(notRecognised<kde>)};
    const std::array gnomeHere{x11Path(opens<x11>), gnomePath(opens<gnome>, recognisedHere<gnome>),
                               kdePath(recognisedHere<kde>)};
    const std::array kdeHere{x11Path(opens<x11>), gnomePath(opens<gnome>),
                             kdePath(recognisedHere<kde>)};
    const std::array lacking{x11Path(opens<x11>), gnomePath(opens<gnome>, recognisedLacking<gnome>),
                             kdePath(recognisedHere<kde>)};
    const std::array failing{x11Path(opens<x11>), gnomePath(opens<gnome>, recognisedFailing<gnome>),
                             kdePath(recognisedHere<kde>)};
    const struct {
        const char* what;
        const char* waylandDisplay; // nullptr: no sign of Wayland in the environment
        std::span<const Path> table;
        std::string told;
        std::vector<std::string> asked;
    } cases[] = {
        {"no sign of Wayland",
         nullptr,
         gnomeHere,
         "Verrimot needs an X11 display: DISPLAY is not set",
         {}},
        {"a Wayland session whose path needs no X to tell it",
         "wayland-1",
         gnomeHere,
         lnx::input::noXwayland(gnomeHere[1], "DISPLAY is not set"),
         {"gnome"}},
        {"a later path's session",
         "wayland-1",
         kdeHere,
         lnx::input::noXwayland(kdeHere[2], "DISPLAY is not set"),
         {"gnome", "kde"}},
        // Xwayland would not make the program work there: the refusal, with what is missing.
        {"a compositor that lacks a protocol",
         "wayland-1",
         lacking,
         lnx::input::refusal(lacking, "its compositor offers no gnome"),
         {"gnome"}},
        // A sandbox that hides what the program needs: its own words, whole, as with a display.
        {"a session whose path cannot work there for its own reason",
         "wayland-1",
         failing,
         "gnome hides what Verrimot needs",
         {"gnome"}},
        {"a Wayland session no path recognises",
         "wayland-1",
         none,
         lnx::input::refusal(none),
         {"gnome", "kde"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WaylandEnvironment environment(c.waylandDisplay);
        asked.clear();
        EXPECT_EQ(lnx::input::noDisplay(c.table, "DISPLAY is not set"), c.told);
        EXPECT_EQ(asked, c.asked);
    }
    asked.clear();
}

TEST(ChooseInput, TheSessionWithoutXwaylandIsToldWhyAndHowToTurnItOn) {
    EXPECT_EQ(lnx::input::noXwayland(gnomePath(isNotHere<gnome>), "cannot open display ':1'"),
              "Verrimot needs Xwayland in this Wayland session: its messages are X11 windows, "
              "which a Wayland session shows through Xwayland, and this session does not run it "
              "(cannot open display ':1'). start GNOME with Xwayland, and start Verrimot again.");
}

// A path whose folder is compiled but whose row was left out of the table would never be
// offered: its sessions refused, although the program could work there. A Wayland path that
// cannot tell its session without an X display would have it refused there too, not told what
// it lacks.
TEST(ChooseInput, TheTableOffersEveryPathTheBuildCompilesInItsOrder) {
    std::string names;
    for (const Path& path : lnx::input::paths()) {
        names += (names.empty() ? "" : " ") + std::string(path.name);
        if (path.name != "x11") {
            EXPECT_NE(path.recognise, nullptr) << path.name;
            EXPECT_FALSE(path.turnOnXwayland.empty()) << path.name;
        }
    }
    EXPECT_EQ(names, VERRIMOT_INPUT_PATHS);
}

} // namespace
