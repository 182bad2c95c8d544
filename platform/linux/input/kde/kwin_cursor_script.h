// Where the pointer is in KDE Plasma's Wayland session: a KWin script, loaded over the session
// bus, that calls back on this program's own connection whenever workspace.cursorPos changes.
// It needs no permission of KWin's, and costs nothing while the pointer does not move.
//
// The script is text made for this run (it names this connection's unique bus name), handed to
// KWin as a memfd's /proc/<pid>/fd/<n> path, so that nothing is written to the disk. KWin's calls
// come to the object /org/verrimot/Cursor, method org.verrimot.Cursor.Moved(x, y); only KWin's
// own connection (the owner of org.kde.KWin) is believed.
//
// KWin keeps a script loaded when its client dies, so a crashed run's script (of the same plugin
// name) is unloaded first, and ours is unloaded when this object goes. A script unloaded by
// someone else, or KWin leaving the bus, ends the reader's life: positions stop coming.
#pragma once

#include "platform/linux/input/sd_bus.h"
#include "platform/platform.h"

#include <optional>
#include <string>
#include <vector>

namespace lnx::input::kde {

class CursorScript {
public:
    // Loads and runs the script on bus and waits (briefly) for its first report; throws
    // OpenError if KWin refuses or does not answer.
    explicit CursorScript(Bus bus);
    ~CursorScript();
    CursorScript(const CursorScript&) = delete;
    CursorScript& operator=(const CursorScript&) = delete;
    CursorScript(CursorScript&&) = delete;
    CursorScript& operator=(CursorScript&&) = delete;

    // The pointer where KWin last reported it, in its global logical coordinates.
    [[nodiscard]] const std::optional<platform::Point>& position() const { return position_; }
    // False once KWin has left the bus, the connection failed or the script is gone.
    [[nodiscard]] bool live() const { return live_; }
    // Asks KWin whether the script is still loaded (a round trip); live() says the answer.
    void checkLoaded();

    // The bus connection's descriptor: readable when something has arrived.
    [[nodiscard]] int descriptor() const;
    // Handles everything that has arrived on the bus, without blocking.
    void dispatch();

private:
    static int onCall(sd_bus_message* message, void* self, sd_bus_error* error);

    [[nodiscard]] std::string scriptText() const;
    [[nodiscard]] bool loaded();
    void unload();
    void unloadLeftover();
    void load();
    void run(int id, bool taken);
    void waitForFirstReport();
    std::vector<std::string> childNodes(const char* path);

    Bus bus_;
    std::vector<Slot> slots_;
    std::string unique_;
    std::string kwinOwner_;
    int memfd_ = -1;
    std::optional<platform::Point> position_;
    bool live_ = true;
};

} // namespace lnx::input::kde
