// The operations the program's logic needs from the outside world, declared once.
//
// Each executable links exactly one backend (win32, x11 or sim) that defines them; the logic
// never sees a backend header, so it stays free of #if and of virtual dispatch. Everything here
// runs on the UI thread and returns when done, unless its comment says it works in the
// background.
//
// The pointer and sound calls keep the shape of the Windows calls they stand for, because the
// program is specified in those terms (flags, argument order, results that may be ignored).
// Coordinates are pixels of the primary screen with the origin at its top-left corner, as
// Windows gives them; other backends translate.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace platform {

// The program's one run-time error. A failing form-runtime operation raises it; the event
// boundary (events.h) shows it in the error box and ends the process.
class RuntimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// mouse_event flags.
inline constexpr std::uint32_t MouseEventLeftDown = 0x0002;
inline constexpr std::uint32_t MouseEventLeftUp = 0x0004;

// sndPlaySoundA flags.
inline constexpr std::uint32_t SoundAsync = 0x0001;
inline constexpr std::uint32_t SoundNoDefault = 0x0002;
inline constexpr std::uint32_t SoundMemory = 0x0004;

// Message box style values: a single OK button with an icon.
inline constexpr std::int32_t MessageBoxCritical = 16;
inline constexpr std::int32_t MessageBoxInformation = 64;

// --- Pointer and synthetic input ---------------------------------------------------------

// Writes the pointer position into point and returns true; on failure returns false and leaves
// point as it was.
bool GetCursorPos(Point& point);
// Moves the pointer; the system may clamp to the desktop. Returns false if it refused.
bool SetCursorPos(std::int32_t x, std::int32_t y);
// Injects one input event at the pointer's current position; dx and dy move nothing unless a
// move flag is given, and this program gives none.
void mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy, std::uint32_t data,
                 std::uintptr_t extraInfo);

// --- Sound ---------------------------------------------------------------------------------

// With SoundMemory, image is a whole RIFF WAVE file image (nullptr stops any sound and plays
// nothing). Stops the sound that is playing, then starts this one; with SoundAsync it returns
// at once and the player reads the image in the background until the sound ends, so the caller
// keeps the bytes valid and unchanged until then or until the next call has returned. An image
// that cannot be played gives silence (SoundNoDefault).
bool sndPlaySoundA(const void* image, std::uint32_t flags);

// --- Form runtime --------------------------------------------------------------------------

// A modal message box: returns when the user dismisses it. Pending events, timer ticks
// included, are dispatched while it is open.
int messageBox(std::string_view text, std::int32_t style, std::string_view title);

// The primary screen's size in twips (1/1440 inch) and the twips per pixel of each axis, as
// single-precision numbers: size / factor is the size in the pointer calls' pixels.
float screenWidthTwips();
float screenHeightTwips();
float twipsPerPixelX();
float twipsPerPixelY();

// The raw bytes of one of the program's own resources, found by type and name regardless of
// letter case. Raises RuntimeError if there is no such resource or it cannot be read.
std::vector<unsigned char> loadResource(std::string_view type, std::string_view name);

// Dispatches every event that waits, each handler running to its end; returns at once if none.
void doEvents();
// Blocks until an event arrives or maxSeconds have passed. A backend whose toolkit dispatches
// what arrives during its wait (FLTK) may do so; callers dispatch with doEvents either way.
// Returns at once for a non-positive time. It may wake early; callers check their own clock.
void waitForEvents(double maxSeconds);

// Seconds on a clock that moves forward steadily and never jumps.
double monotonicSeconds();

// Ends the process at once with this exit code; nothing after the call runs.
[[noreturn]] void endProcess(int exitCode);

// --- Timer scheduling, used by platform::Timer (controls.h) ---------------------------------

class Timer;
// (Re)starts timer's ticks: the first one intervalMs from now, then every intervalMs. The
// backend calls timer.raiseTick() on the UI thread for each.
void armTimer(Timer& timer, std::int32_t intervalMs);
// Stops timer's ticks; a tick that is due but not yet delivered is dropped.
void disarmTimer(Timer& timer);

} // namespace platform
