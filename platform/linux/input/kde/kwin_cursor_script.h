// Where the pointer is in KDE Plasma's Wayland session: a KWin script, loaded over the session
// bus, that calls back on this program's own connection whenever workspace.cursorPos changes.
// It needs no permission of KWin's, and costs nothing while the pointer does not move.
//
// The script is text made for this run (it names this connection's unique bus name), handed to
// KWin as a memfd's /proc/<pid>/fd/<n> path, so that nothing is written to the disk. KWin's calls
// come to the object /org/verrimot/Cursor, method org.verrimot.Cursor.Moved(x, y); only KWin's
// own connection (the owner of org.kde.KWin) is believed.
//
// One Verrimot runs on a desktop (desktop_claim.h), so its script has one plugin name,
// verrimot-pointer. KWin keeps a script loaded when its client dies (a SIGKILL), so a script
// found under that name at start is a leftover, and is unloaded. The start first takes the
// well-known bus name org.verrimot.Pointer, held for as long as its connection lasts: a script
// loaded while someone owns the name is a living instance's (one on this bus that shows its
// boxes on another X display), which is not unloaded, and this start fails. Ours is unloaded
// when this object goes.
//
// KWin sends nothing when a script is unloaded (neither org.kde.kwin.Scripting nor the script's
// own object has a signal, and the object simply leaves the bus), so whether ours is still
// loaded is asked at each read, without waiting: the path holds its clicks back until KWin's
// answer has come (kde_input.cpp). A script unloaded by someone else, KWin leaving the bus or the
// connection failing end the reader's life: positions stop coming.
#pragma once

#include "platform/linux/input/sd_bus.h"
#include "platform/platform.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lnx::input::kde {

class CursorScript {
public:
    // Takes the bus name, unloads a leftover, loads and runs the script and waits (briefly) for
    // its first report; throws OpenError if the name is taken, or KWin refuses or does not
    // answer.
    explicit CursorScript(std::unique_ptr<BusConnection> bus);
    ~CursorScript();
    CursorScript(const CursorScript&) = delete;
    CursorScript& operator=(const CursorScript&) = delete;
    CursorScript(CursorScript&&) = delete;
    CursorScript& operator=(CursorScript&&) = delete;

    // The pointer where KWin last reported it, in its global logical coordinates.
    [[nodiscard]] const std::optional<platform::Point>& position() const { return position_; }
    // False once KWin has left the bus, the connection failed or KWin said the script is gone.
    [[nodiscard]] bool live() const { return live_ && bus_->live(); }
    // Asks KWin whether the script is still loaded, unless a question is out already; the
    // answer comes with a later dispatch of the bus, and live() says it.
    void askLoaded();
    // Whether a question is out that KWin has not answered yet.
    [[nodiscard]] bool answerPending() const { return pending_; }

    BusConnection& bus() { return *bus_; }

private:
    static int onCall(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onLoadedAnswer(sd_bus_message* message, void* self, sd_bus_error* error);

    [[nodiscard]] std::string scriptText() const;
    void ask();
    void takeName();
    void unloadLeftover();
    void load();
    void run(int id, bool taken);

    std::unique_ptr<BusConnection> bus_;
    std::vector<Slot> slots_;
    Slot question_; // the isScriptLoaded call that is out, if one is
    std::string unique_;
    std::string kwinOwner_;
    int memfd_ = -1;
    std::optional<platform::Point> position_;
    std::optional<bool> loaded_; // KWin's last answer
    bool pending_ = false;
    bool running_ = false; // our script reported: an answer of "not loaded" ends the reader
    bool live_ = true;
};

} // namespace lnx::input::kde
