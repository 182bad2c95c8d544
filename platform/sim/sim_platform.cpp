// The platform operations on the simulated desktop: each one is recorded in the trace and
// acts on the world the session installed.
#include "platform/controls.h"
#include "platform/platform.h"
#include "platform/shared/resource_names.h"
#include "platform/shared/wave.h"
#include "platform/sim/sim_state.h"

#include <algorithm>
#include <sstream>

namespace platform {

// All that a simulated window keeps: Form::Hide needs the caption to say in the trace which window
// it hides.
struct FormWindow {
    std::string caption;
};

using sim::detail::state;

namespace {

std::string quoted(std::string_view text) {
    std::string out = "\"";
    out += text;
    out += '"';
    return out;
}

std::string pointText(Point p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

} // namespace

bool GetCursorPos(Point& point) {
    auto& s = state();
    // The refusal starts at the exact scripted time and leaves point untouched; the default,
    // infinity, is never reached.
    if (s.now >= s.world.refuseReadsFrom) {
        s.call("GetCursorPos", "refused");
        return false;
    }
    point = s.world.pointer;
    s.call("GetCursorPos", "-> " + pointText(point));
    return true;
}

bool SetCursorPos(std::int32_t x, std::int32_t y) {
    auto& s = state();
    const sim::Rect desk =
        s.world.desktop.value_or(sim::Rect{0, 0, s.world.screen.width, s.world.screen.height});
    // Right and bottom are exclusive, hence the - 1: on a 1920 wide screen x = 2000 lands on 1919.
    // std::clamp needs a desktop at least one pixel wide and high.
    const Point placed{std::clamp(x, desk.left, desk.right - 1),
                       std::clamp(y, desk.top, desk.bottom - 1)};
    std::string detail = pointText({x, y});
    if (placed.x != x || placed.y != y) {
        detail += " (clamped to " + pointText(placed) + ")";
    }
    s.world.pointer = placed;
    s.call("SetCursorPos", detail);
    return true;
}

void mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy, std::uint32_t data,
                 std::uintptr_t extraInfo) {
    auto& s = state();
    constexpr std::uint32_t move = 0x0001;
    // The move is applied before the row is written, so the position after "at" is where the move
    // left the pointer.
    if ((flags & move) != 0) {
        s.world.pointer.x += dx;
        s.world.pointer.y += dy;
    }
    std::ostringstream detail;
    detail << "flags=" << flags << " dx=" << dx << " dy=" << dy << " data=" << data
           << " extra=" << extraInfo << " at " << pointText(s.world.pointer);
    s.call("mouse_event", detail.str());
}

bool sndPlaySoundA(const void* image, std::uint32_t flags) {
    auto& s = state();
    // Whatever plays is stopped first; its bytes are still the caller's until this returns.
    s.endCue("cue stopped");
    const std::string flagText = "flags=" + std::to_string(flags);
    // A null image only stops the current cue: the request is still listed among the sounds,
    // marked null, but no new cue starts.
    if (image == nullptr) {
        s.call("sndPlaySoundA", "null " + flagText);
        s.trace.sounds.push_back({s.now, true, {}});
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(image);
    // The player knows the image's length only from its header, and reads all of it; it plays
    // what the real players play (shared::parseWave), and nothing else.
    const std::span<const unsigned char> whole =
        (flags & SoundMemory) != 0 ? shared::waveImage(bytes) : std::span<const unsigned char>{};
    // The copy is what State::endCue later compares the caller's buffer with, to notice a change
    // made during play. Without SoundMemory it stays empty and so counts as unplayable.
    std::vector<unsigned char> copy(whole.begin(), whole.end());
    const auto sound = shared::parseWave(copy);
    s.call("sndPlaySoundA",
           (sound ? std::to_string(copy.size()) + " bytes " : "unplayable ") + flagText);
    s.trace.sounds.push_back({s.now, false, copy});
    if (!sound) {
        return false;
    }
    // For example, 88200 sample bytes of 16-bit mono at 44100 Hz are 44100 frames of 2 bytes, so
    // the cue ends one second from now.
    const double seconds = shared::playingSeconds(*sound);
    // The cue keeps the caller's pointer, not ownership: that buffer has to exist until endCue has
    // run.
    s.cue = sim::detail::PlayingCue{bytes, std::move(copy), s.now + seconds};
    return true;
}

int messageBox(std::string_view text, std::int32_t style, std::string_view title) {
    auto& s = state();
    const int index = s.boxesOpened++;
    const auto scripted = s.world.boxDelays.find(index);
    // The closing time is fixed when the box opens, so time spent in tick handlers, nested boxes
    // included, counts towards it. With the default delay of 1.0, a box opened at 10 closes at 11.
    const double closeAt =
        s.now + (scripted != s.world.boxDelays.end() ? scripted->second : s.world.boxDelay);
    s.call("MessageBox",
           "style=" + std::to_string(style) + " title=" + quoted(title) + " text=" + quoted(text));
    // A modal box runs its own loop: ticks that come due while it is open are delivered.
    for (;;) {
        // Delivering before the check means that a tick due exactly at closing time still runs
        // inside the box. A handler may itself let time pass, which is why the check is >= and not
        // equality.
        s.dispatchDue();
        if (s.now >= closeAt) {
            break;
        }
        s.advanceTo(std::min(closeAt, s.nextTimerDue()));
    }
    s.call("MessageBox returned", "OK");
    // 1 is the Windows result for the OK button.
    return 1;
}

float screenWidthTwips() {
    auto& s = state();
    // The default world gives 1920 x 15 = 28800 twips.
    const float twips = static_cast<float>(s.world.screen.width) * s.world.twipsPerPixelX;
    s.call("Screen.Width", std::to_string(twips));
    return twips;
}

float screenHeightTwips() {
    auto& s = state();
    const float twips = static_cast<float>(s.world.screen.height) * s.world.twipsPerPixelY;
    s.call("Screen.Height", std::to_string(twips));
    return twips;
}

float twipsPerPixelX() {
    auto& s = state();
    s.call("Screen.TwipsPerPixelX", std::to_string(s.world.twipsPerPixelX));
    return s.world.twipsPerPixelX;
}

float twipsPerPixelY() {
    auto& s = state();
    s.call("Screen.TwipsPerPixelY", std::to_string(s.world.twipsPerPixelY));
    return s.world.twipsPerPixelY;
}

// The first match in the world's list wins, and the caller gets its own copy of the bytes. A
// failed search is recorded before the throw, so the trace shows it even if the program handles
// the error.
std::vector<unsigned char> loadResource(std::string_view type, std::string_view name) {
    auto& s = state();
    const std::string what = std::string(type) + " " + std::string(name);
    for (const sim::Resource& resource : s.world.resources) {
        if (shared::resourceNamesMatch(resource.type, type) &&
            shared::resourceNamesMatch(resource.name, name)) {
            s.call("LoadResource",
                   what + " -> " + std::to_string(resource.bytes.size()) + " bytes");
            return resource.bytes;
        }
    }
    s.call("LoadResource", what + " -> not found");
    throw shared::resourceNotFound(name);
}

// Virtual time stands still here: a loop that calls this without ever waiting makes no progress in
// time and ends at the call limit.
void doEvents() {
    auto& s = state();
    s.call("DoEvents");
    s.dispatchDue();
}

// Only lets time pass; a tick that ends the wait is not delivered here but by the next
// dispatchDue, for instance through doEvents.
void waitForEvents(double maxSeconds) {
    auto& s = state();
    std::ostringstream detail;
    detail << maxSeconds << " s";
    s.call("Wait", detail.str());
    // A zero or negative wait leaves its row in the trace but moves nothing.
    if (maxSeconds > 0) {
        // The earliest of the three ends the wait: at 5.0, a wait of 0.5 s with a tick due at 5.2
        // stops at 5.2. A tick already overdue gives a time in the past, which advanceTo treats as
        // no wait.
        s.advanceTo(std::min({s.now + maxSeconds, s.now + s.world.maxWait, s.nextTimerDue()}));
    }
}

double monotonicSeconds() {
    // Reading the clock adds no row and does not count towards the call limit.
    return state().now;
}

void endProcess(int exitCode) {
    auto& s = state();
    s.call("EndProcess", std::to_string(exitCode));
    // Has to come before stop, which throws and so never returns here.
    s.endCue("cue cut off");
    s.stop(sim::Stop::processEnded, exitCode);
}

void armTimer(Timer& timer, std::int32_t intervalMs) {
    auto& s = state();
    // A timer has at most one entry, so arming it again drops the old rhythm and counts periods
    // from now. dispatchDue divides by the interval, which must therefore be above zero.
    std::erase_if(s.timers, [&](const auto& armed) { return armed.timer == &timer; });
    s.timers.push_back({&timer, s.now, intervalMs / 1000.0, 0});
    s.call("SetTimer", std::to_string(intervalMs) + " ms");
}

void disarmTimer(Timer& timer) {
    auto& s = state();
    // Disarming a timer that is not armed does nothing and leaves no row.
    if (std::erase_if(s.timers, [&](const auto& armed) { return armed.timer == &timer; }) > 0) {
        s.call("KillTimer");
    }
}

Form::Form(std::string_view caption, std::int32_t clientWidthTwips, std::int32_t clientHeightTwips)
    : window_(std::make_unique<FormWindow>(FormWindow{std::string(caption)})) {
    state().call("CreateWindow", "caption=" + quoted(caption) +
                                     " client=" + std::to_string(clientWidthTwips) + "x" +
                                     std::to_string(clientHeightTwips) + " twips");
}

// Defaulted here, where FormWindow is complete, as deleting it through a unique_ptr requires.
Form::~Form() = default;

void Form::Hide() {
    state().call("HideWindow", quoted(window_->caption));
}

} // namespace platform
