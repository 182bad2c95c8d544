// The one boundary between the program and the system it runs on, in two halves:
//
//   1. The platform API: what the logic (form/, modules/, runtime/) calls. Each executable links
//      exactly one backend (win32, linux or sim) that defines these; the logic never sees a
//      backend header, so it stays free of #if and of virtual dispatch.
//   2. The event API: what a backend provides to the form runtime (the form's native window,
//      timer scheduling) and what it calls back in it (tick delivery, the event boundary).
//
// Everything here runs on the UI thread and returns when done, unless its comment says it works
// in the background.
//
// The pointer and sound calls keep the shape of the Windows calls they stand for, because the
// program is written in those terms (flags, argument order, results that may be ignored).
// Coordinates are pixels of the primary screen with the origin at its top-left corner, as
// Windows gives them; other backends translate.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace platform {

// The program's one run-time error. A failing form-runtime operation raises it; the event
// boundary (raiseEvent) shows it in the error box and ends the process.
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

// ============================================================================================
// 1. The platform API: what the logic calls
// ============================================================================================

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

// ============================================================================================
// 2. The event API: what a backend provides to the form runtime, and calls back in it
// ============================================================================================

class Timer; // runtime/controls.h; a backend only holds it and hands it back to deliverTick

// --- Provided by the backend ------------------------------------------------------------------

// The native window behind a Form: created with the form, never shown by the program, destroyed
// with it. The client area's size is given in twips, as the form's design has it.
struct FormWindow;
struct FormWindowDeleter {
    void operator()(FormWindow* window) const;
};
using FormWindowHandle = std::unique_ptr<FormWindow, FormWindowDeleter>;
FormWindowHandle createFormWindow(std::string_view caption, std::int32_t clientWidthTwips,
                                  std::int32_t clientHeightTwips);
void hideFormWindow(FormWindow& window);

// (Re)starts timer's ticks: the first one intervalMs from now, then one every intervalMs, each
// handed to deliverTick on the UI thread. Tick k is due at start + k x intervalMs.
//
// The late-tick rule, the same in every backend: a tick that comes due while the UI thread is
// held (a handler running, a modal box open without a loop of its own) is delivered once, as
// soon as the thread dispatches again; the periods missed meanwhile are merged into it, and the
// next tick keeps the timer's own schedule, start + k x intervalMs. Ticks neither drift from
// their delivery times nor come bunched after a hold.
void armTimer(Timer& timer, std::int32_t intervalMs);
// Stops timer's ticks; a tick that is due but not yet delivered is dropped.
void disarmTimer(Timer& timer);

// --- Provided by the form runtime, called by the backend --------------------------------------

// Raises timer's tick (its handler runs at the event boundary). The handler may re-arm, disarm
// or destroy the timer, so the backend touches nothing of it afterwards.
void deliverTick(Timer& timer);

// The event boundary: where a backend hands an event to the program's handlers. A run-time
// error that escapes handler is shown in the platform's error box and ends the process with
// exit code 1; nothing propagates into the backend's loop or across a C callback. Only errors
// are caught: a backend's own unwinding (the sim ending a run) passes through.
void raiseEvent(const std::function<void()>& handler);

// Shows "Run-time error: <message>" in an error box titled "Verrimot" and ends the process
// with exit code 1.
[[noreturn]] void failWithRuntimeError(std::string_view message);

// The one ending of an error: text in an error box titled "Verrimot", then exit code 1. Where
// no box can be shown (no display, no memory), text goes to standard error instead.
[[noreturn]] void endWithErrorBox(std::string_view text);

} // namespace platform
