// The platform operations on the simulated desktop: each one is recorded in the trace and
// acts on the world the session installed.
#include "platform/controls.h"
#include "platform/platform.h"
#include "platform/sim/sim_state.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

namespace platform {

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

bool equalNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

std::uint32_t readLe32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// How long a PCM WAVE image plays, from its chunks; nullopt if it is not one the player takes.
std::optional<double> playingTime(const std::vector<unsigned char>& image) {
    std::uint32_t byteRate = 0;
    for (std::size_t at = 12; at + 8 <= image.size();) {
        const std::uint32_t size = readLe32(&image[at + 4]);
        if (std::memcmp(&image[at], "fmt ", 4) == 0 && size >= 16 &&
            at + 8 + size <= image.size()) {
            byteRate = readLe32(&image[at + 16]);
        } else if (std::memcmp(&image[at], "data", 4) == 0 && byteRate > 0) {
            return static_cast<double>(size) / byteRate;
        }
        at += 8 + size + (size & 1U);
    }
    return std::nullopt;
}

} // namespace

bool GetCursorPos(Point& point) {
    auto& s = state();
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
    if (image == nullptr) {
        s.call("sndPlaySoundA", "null " + flagText);
        s.trace.sounds.push_back({s.now, true, {}});
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(image);
    std::vector<unsigned char> copy;
    if ((flags & SoundMemory) != 0 && std::memcmp(bytes, "RIFF", 4) == 0) {
        // The player knows the image's length only from its header, and reads all of it.
        copy.assign(bytes, bytes + 8 + readLe32(bytes + 4));
    }
    const auto seconds = copy.size() >= 12 && std::memcmp(&copy[8], "WAVE", 4) == 0
                             ? playingTime(copy)
                             : std::nullopt;
    s.call("sndPlaySoundA",
           (seconds ? std::to_string(copy.size()) + " bytes " : "unplayable ") + flagText);
    s.trace.sounds.push_back({s.now, false, copy});
    if (!seconds) {
        return false;
    }
    s.cue = sim::detail::PlayingCue{bytes, std::move(copy), s.now + *seconds};
    return true;
}

int messageBox(std::string_view text, std::int32_t style, std::string_view title) {
    auto& s = state();
    const int index = s.boxesOpened++;
    const auto scripted = s.world.boxDelays.find(index);
    const double closeAt =
        s.now + (scripted != s.world.boxDelays.end() ? scripted->second : s.world.boxDelay);
    s.call("MessageBox",
           "style=" + std::to_string(style) + " title=" + quoted(title) + " text=" + quoted(text));
    // A modal box runs its own loop: ticks that come due while it is open are delivered.
    for (;;) {
        s.dispatchDue();
        if (s.now >= closeAt) {
            break;
        }
        s.advanceTo(std::min(closeAt, s.nextTimerDue()));
    }
    s.call("MessageBox returned", "OK");
    return 1;
}

float screenWidthTwips() {
    auto& s = state();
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

std::vector<unsigned char> loadResource(std::string_view type, std::string_view name) {
    auto& s = state();
    const std::string what = std::string(type) + " " + std::string(name);
    for (const sim::Resource& resource : s.world.resources) {
        if (equalNoCase(resource.type, type) && equalNoCase(resource.name, name)) {
            s.call("LoadResource",
                   what + " -> " + std::to_string(resource.bytes.size()) + " bytes");
            return resource.bytes;
        }
    }
    s.call("LoadResource", what + " -> not found");
    throw RuntimeError("Resource with identifier '" + std::string(name) + "' not found");
}

void doEvents() {
    auto& s = state();
    s.call("DoEvents");
    s.dispatchDue();
}

void waitForEvents(double maxSeconds) {
    auto& s = state();
    std::ostringstream detail;
    detail << maxSeconds << " s";
    s.call("Wait", detail.str());
    if (maxSeconds > 0) {
        s.advanceTo(std::min({s.now + maxSeconds, s.now + s.world.maxWait, s.nextTimerDue()}));
    }
}

double monotonicSeconds() {
    return state().now;
}

void endProcess(int exitCode) {
    auto& s = state();
    s.call("EndProcess", std::to_string(exitCode));
    s.endCue("cue cut off");
    s.stop(sim::Stop::processEnded, exitCode);
}

void armTimer(Timer& timer, std::int32_t intervalMs) {
    auto& s = state();
    std::erase_if(s.timers, [&](const auto& armed) { return armed.timer == &timer; });
    s.timers.push_back({&timer, s.now, intervalMs / 1000.0, 0});
    s.call("SetTimer", std::to_string(intervalMs) + " ms");
}

void disarmTimer(Timer& timer) {
    auto& s = state();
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

Form::~Form() = default;

void Form::Hide() {
    state().call("HideWindow", quoted(window_->caption));
}

} // namespace platform
