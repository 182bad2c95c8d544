// Where the pointer is in GNOME's session, from the monitors' casts and the input's times: a
// hidden pointer has not moved, a pointer shown elsewhere has, and an answer waits for the
// casts after input.
#include "platform/linux/input/gnome/pointer_tracker.h"
#include "tests/linux/input/gnome/test_clock.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using lnx::input::Position;
using lnx::input::gnome::PointerTracker;
using Where = PointerTracker::Where;
using gnome_test::ms;

constexpr std::size_t primary = 0;
constexpr std::size_t other = 1;
constexpr Position point{960, 470};
constexpr Position nudged{961, 470};
constexpr int settle = static_cast<int>(PointerTracker::settle.count());
constexpr int look = static_cast<int>(std::chrono::milliseconds(PointerTracker::lookAgain).count());

struct Step {
    enum { placed, input, resumed, seen } kind;
    int at = 0; // milliseconds; for seen, when the frame was recorded
    std::size_t cast = primary;
    std::optional<Position> position{};
};

PointerTracker play(const std::vector<Step>& steps) {
    PointerTracker tracker(2, primary);
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::placed:
            tracker.placed(*step.position);
            break;
        case Step::input:
            tracker.input(ms(step.at));
            break;
        case Step::resumed:
            tracker.resumed(ms(step.at));
            break;
        case Step::seen:
            tracker.seen(step.cast, step.position, ms(step.at));
            break;
        }
    }
    return tracker;
}

// The program's placement at the click point, confirmed at 0 ms, and both casts heard since.
std::vector<Step> placedAndHeard(std::optional<Position> shown) {
    return {{Step::placed, 0, primary, point},
            {Step::input, 0},
            {Step::resumed, 1},
            {Step::seen, 20, primary, shown},
            {Step::seen, 25, other, std::nullopt}};
}

std::vector<Step> operator+(std::vector<Step> steps, const std::vector<Step>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

TEST(PointerTracker, AnswersFromTheCastsAndTheInput) {
    const int later = 2 * settle + 5000; // an input long after the placement
    const struct {
        std::string name;
        std::vector<Step> steps;
        int askedAt;
        Where where;
        Position position{};
    } cases[] = {
        {"nothing placed and nothing shown", {}, 0, Where::elsewhere},
        {"placed, not yet at mutter", {{Step::placed, 0, primary, point}}, 5000, Where::unsettled},
        {"placed and shown there", placedAndHeard(point), 30, Where::primary, point},
        // A video player hid the pointer before the placement's frame: it is where it was put.
        {"placed, hidden, settled", placedAndHeard(std::nullopt), settle + 1, Where::primary,
         point},
        {"placed, hidden, not yet settled", placedAndHeard(std::nullopt), settle - 1,
         Where::unsettled},
        {"placed, hidden, a cast not heard since it started",
         {{Step::placed, 0, primary, point},
          {Step::input, 0},
          {Step::resumed, 1},
          {Step::seen, 20, primary, std::nullopt}},
         settle + 500,
         Where::unsettled},
        // The placement's frame, recorded once mutter had handled it, came before mutter's
        // word of that: where mutter put the pointer, at once.
        {"placed, its frame before mutter's word",
         {{Step::placed, 0, primary, point},
          {Step::seen, 20, primary, Position{959, 469}},
          {Step::input, 15}},
         30,
         Where::primary,
         Position{959, 469}},
        // A frame of the old spot that mutter recorded before the placement reached it.
        {"placed, an older frame in flight",
         {{Step::placed, 0, primary, point},
          {Step::seen, 3, primary, Position{10, 10}},
          {Step::input, 5},
          {Step::resumed, 6},
          {Step::seen, 30, primary, std::nullopt},
          {Step::seen, 30, other, std::nullopt}},
         settle + 10,
         Where::primary,
         point},
        // A key pressed over a player that hides the pointer: no cast shows it again.
        {"hidden, input, settled",
         placedAndHeard(std::nullopt) + std::vector<Step>{{Step::input, later},
                                                          {Step::resumed, later + 1},
                                                          {Step::seen, later + 30, primary},
                                                          {Step::seen, later + 30, other}},
         later + settle + 1, Where::primary, point},
        {"hidden, input, not yet settled",
         placedAndHeard(std::nullopt) + std::vector<Step>{{Step::input, later},
                                                          {Step::resumed, later + 1},
                                                          {Step::seen, later + 30, primary}},
         later + 100, Where::unsettled},
        // A frame recorded before the input, arriving after it, settles nothing.
        {"input, only an older frame since",
         placedAndHeard(point) +
             std::vector<Step>{{Step::input, later}, {Step::seen, later - 2, primary, point}},
         later + 100, Where::unsettled},
        // A running cast's frame of a move may come before the idle monitor's word of it.
        {"input, a moved pointer's frame recorded before it was told",
         placedAndHeard(point) +
             std::vector<Step>{{Step::input, later}, {Step::seen, later - 2, primary, nudged}},
         later + settle + 1, Where::primary, nudged},
        // A one-pixel move: the player shows the pointer again where it went.
        {"hidden, moved on the primary",
         placedAndHeard(std::nullopt) +
             std::vector<Step>{{Step::input, later},
                               {Step::resumed, later + 1},
                               {Step::seen, later + 40, primary, nudged}},
         later + 41, Where::primary, nudged},
        {"moved onto the other monitor",
         placedAndHeard(point) +
             std::vector<Step>{{Step::input, later},
                               {Step::seen, later + 30, primary},
                               {Step::seen, later + 40, other, Position{100, 200}}},
         later + 41, Where::elsewhere},
        // Still elsewhere when the player there hides it: no cast shows it again.
        {"on the other monitor, then hidden there",
         placedAndHeard(point) +
             std::vector<Step>{{Step::input, later},
                               {Step::seen, later + 40, other, Position{100, 200}},
                               {Step::seen, later + 3000, other}},
         later + 4000, Where::elsewhere},
        {"to the other monitor and back",
         placedAndHeard(point) +
             std::vector<Step>{{Step::input, later},
                               {Step::seen, later + 40, other, Position{100, 200}},
                               {Step::input, later + 500},
                               {Step::seen, later + 540, primary, point}},
         later + 541, Where::primary, point},
        // Two casts' frames may arrive out of the order mutter recorded them in.
        {"the later recorded of two casts counts",
         placedAndHeard(point) +
             std::vector<Step>{{Step::input, later},
                               {Step::seen, later + 60, other, Position{100, 200}},
                               {Step::seen, later + 50, primary, point}},
         later + 61, Where::elsewhere},
    };
    for (const auto& c : cases) {
        const PointerTracker tracker = play(c.steps);
        const PointerTracker::Answer answer = tracker.answer(ms(c.askedAt));
        EXPECT_EQ(answer.where, c.where) << c.name;
        if (c.where == Where::primary) {
            EXPECT_EQ(answer.position, c.position) << c.name;
        }
    }
}

TEST(PointerTracker, CastsRunFromInputUntilItHasSettled) {
    PointerTracker tracker(2, primary);
    EXPECT_FALSE(tracker.needsCasts(ms(0))) << "no input yet";
    tracker.placed(point);
    EXPECT_TRUE(tracker.needsCasts(ms(0))) << "a placement to confirm";
    tracker.input(ms(0));
    tracker.resumed(ms(1));
    tracker.seen(primary, point, ms(20));
    EXPECT_TRUE(tracker.needsCasts(ms(settle - 1))) << "shown, but a window may still change it";
    EXPECT_TRUE(tracker.needsCasts(ms(settle + 1))) << "the other cast not heard yet";
    tracker.seen(other, std::nullopt, ms(30));
    EXPECT_FALSE(tracker.needsCasts(ms(settle + 1))) << "settled";
    EXPECT_EQ(tracker.settlesBy(), ms(settle));

    tracker.input(ms(5000));
    EXPECT_TRUE(tracker.needsCasts(ms(5001))) << "new input";
    EXPECT_EQ(tracker.settlesBy(), ms(5000 + settle));
}

// A single motion that reached mutter in the moment of the program's own click is not told by
// the idle monitor: the casts look again a while after they last ran, without holding answers.
TEST(PointerTracker, LooksAgainWhileNothingHappens) {
    PointerTracker tracker = play(placedAndHeard(std::nullopt)); // hidden by the player
    EXPECT_FALSE(tracker.needsCasts(ms(look))) << "not yet due";
    EXPECT_EQ(tracker.nextLook(), ms(1 + look));
    EXPECT_TRUE(tracker.needsCasts(ms(1 + look))) << "due";

    const int at = 1 + look;
    tracker.resumed(ms(at));
    EXPECT_TRUE(tracker.needsCasts(ms(at + 10))) << "until each cast has sent a frame";
    EXPECT_EQ(tracker.answer(ms(at + 10)).where, Where::primary) << "a look holds no answer";
    tracker.seen(primary, std::nullopt, ms(at + 30));
    tracker.seen(other, std::nullopt, ms(at + 35));
    EXPECT_FALSE(tracker.needsCasts(ms(at + 40))) << "every cast heard: still hidden";
    EXPECT_EQ(tracker.answer(ms(at + 40)).position, point);
    EXPECT_EQ(tracker.nextLook(), ms(at + look));

    // The next look finds the pointer the player shows again where the unseen motion left it.
    const int next = at + look;
    tracker.resumed(ms(next));
    tracker.seen(primary, nudged, ms(next + 30));
    const PointerTracker::Answer moved = tracker.answer(ms(next + 31));
    EXPECT_EQ(moved.where, Where::primary);
    EXPECT_EQ(moved.position, nudged);

    // A cast that sends nothing ends the look when input would have settled.
    tracker.resumed(ms(next + look));
    tracker.seen(primary, nudged, ms(next + look + 30));
    EXPECT_TRUE(tracker.needsCasts(ms(next + look + settle - 1)));
    EXPECT_FALSE(tracker.needsCasts(ms(next + look + settle)));
}

// Input during a look is settled as input: the answer waits for the casts.
TEST(PointerTracker, InputDuringALookIsSettled) {
    PointerTracker tracker = play(placedAndHeard(std::nullopt));
    const int at = 1 + look;
    tracker.resumed(ms(at));
    tracker.input(ms(at + 5));
    EXPECT_EQ(tracker.answer(ms(at + 10)).where, Where::unsettled);
    tracker.seen(primary, Position{100, 100}, ms(at + 40));
    const PointerTracker::Answer moved = tracker.answer(ms(at + 41));
    EXPECT_EQ(moved.where, Where::primary);
    EXPECT_EQ(moved.position, (Position{100, 100}));
}

} // namespace
