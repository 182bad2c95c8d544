// The KWin script that reports the pointer's position (see kwin_cursor_script.h).
//
// KWin numbers a new script by how many it holds, so once an earlier script was unloaded, ours
// can get the number of one still loaded, and with it that script's D-Bus object: run() would
// go to the other script. The objects there before ours tell; then Scripting.start runs every
// loaded script not yet running, ours among them. Plasma 6 puts a script's object at
// /Scripting/Script<n>, Plasma 5 at /<n>.
//
// Implemented:
//  [X] the leftover unloaded, the script loaded from a memfd and run, its first report awaited.
//  [X] the reports believed from KWin's connection only; KWin leaving the bus, the connection
//      failing and the script unloaded from outside all end the reader's life.
// Not implemented:
//  [ ] loading the script again after someone unloaded it: the program deactivates instead.
#include "platform/linux/input/kde/kwin_cursor_script.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace lnx::input::kde {
namespace {

constexpr const char* kwinName = "org.kde.KWin";
constexpr const char* scriptingInterface = "org.kde.kwin.Scripting";
constexpr const char* scriptInterface = "org.kde.kwin.Script";
constexpr const char* callbackPath = "/org/verrimot/Cursor";
constexpr const char* callbackInterface = "org.verrimot.Cursor";
// The one name our script has in KWin, so that a crashed run's is found again.
constexpr const char* pluginName = "verrimot-pointer";
// KWin answers in milliseconds; these are for a busy machine.
constexpr std::chrono::seconds answerTimeout{5};
constexpr std::chrono::seconds unloadTimeout{2};

// One coordinate of a report, whichever number type KWin's JavaScript engine gave it.
bool readCoordinate(sd_bus_message* message, std::int32_t& value) {
    char type = 0;
    if (sd_bus_message_peek_type(message, &type, nullptr) <= 0) {
        return false;
    }
    if (type == SD_BUS_TYPE_INT32) {
        return sd_bus_message_read_basic(message, type, &value) > 0;
    }
    if (type == SD_BUS_TYPE_DOUBLE) {
        double number = 0;
        if (sd_bus_message_read_basic(message, type, &number) <= 0 || !(number > -1e9) ||
            !(number < 1e9)) {
            return false;
        }
        value = static_cast<std::int32_t>(number < 0 ? number - 0.5 : number + 0.5);
        return true;
    }
    return false;
}

} // namespace

CursorScript::CursorScript(Bus bus)
    : bus_(std::move(bus)) {
    sd_bus_set_method_call_timeout(
        bus_.get(),
        static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(answerTimeout).count()));
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(bus_.get(), &unique) < 0 || unique == nullptr) {
        throw OpenError("the session bus gave no name to this connection");
    }
    unique_ = unique;
    {
        BusError error;
        sd_bus_message* answer = nullptr;
        const int result = sd_bus_call_method(bus_.get(), "org.freedesktop.DBus",
                                              "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                              "GetNameOwner", error.get(), &answer, "s", kwinName);
        const Message reply(answer);
        const char* owner = nullptr;
        if (result < 0 || sd_bus_message_read(reply.get(), "s", &owner) < 0 || owner == nullptr) {
            throw OpenError("KWin is not on the session bus: " + error.describe(result));
        }
        kwinOwner_ = owner;
    }
    sd_bus_slot* slot = nullptr;
    const int result = sd_bus_add_object(bus_.get(), &slot, callbackPath, onCall, this);
    slots_.emplace_back(slot);
    if (result < 0) {
        throw OpenError(std::string("cannot serve KWin's reports: ") + std::strerror(-result));
    }
    // A KWin that ends (or restarts) takes our script with it; its name leaves the bus.
    slots_.push_back(watchOwnerLeaving(bus_.get(), kwinName, live_));
    unloadLeftover();
    load();
    waitForFirstReport();
}

CursorScript::~CursorScript() {
    if (live_) {
        unload();
    }
    slots_.clear();
    if (memfd_ >= 0) {
        close(memfd_);
    }
}

std::string CursorScript::scriptText() const {
    return "// Verrimot: where the pointer is, each time it moves.\n"
           "(function () {\n"
           "    function tell() {\n"
           "        var p = workspace.cursorPos;\n"
           "        callDBus(\"" +
           unique_ + "\", \"" + callbackPath + "\", \"" + callbackInterface +
           "\", \"Moved\", p.x, p.y);\n"
           "    }\n"
           "    workspace.cursorPosChanged.connect(tell);\n"
           "    tell();\n"
           "})();\n";
}

bool CursorScript::loaded() {
    BusError error;
    sd_bus_message* answer = nullptr;
    const int result = sd_bus_call_method(bus_.get(), kwinName, "/Scripting", scriptingInterface,
                                          "isScriptLoaded", error.get(), &answer, "s", pluginName);
    const Message reply(answer);
    int isLoaded = 0;
    return result >= 0 && sd_bus_message_read(reply.get(), "b", &isLoaded) >= 0 && isLoaded != 0;
}

void CursorScript::unload() {
    sd_bus_call_method(bus_.get(), kwinName, "/Scripting", scriptingInterface, "unloadScript",
                       nullptr, nullptr, "s", pluginName);
}

void CursorScript::unloadLeftover() {
    if (!loaded()) {
        return;
    }
    unload();
    // KWin deletes an unloaded script on its next pass, and until then a script of the same
    // name cannot be loaded.
    const auto deadline = std::chrono::steady_clock::now() + unloadTimeout;
    while (loaded()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            throw OpenError("KWin did not unload the script a previous run of Verrimot left");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void CursorScript::load() {
    const std::string text = scriptText();
    memfd_ = memfd_create("verrimot-pointer.js", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memfd_ < 0) {
        throw OpenError(std::string("cannot hold KWin's script in memory: ") +
                        std::strerror(errno));
    }
    if (write(memfd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw OpenError("cannot write KWin's script into memory");
    }
    // Nobody, KWin included, may change it from here on.
    fcntl(memfd_, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    const std::string path = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(memfd_);

    const std::vector<std::string> scripting = childNodes("/Scripting");
    const std::vector<std::string> root = childNodes("/");
    BusError error;
    sd_bus_message* answer = nullptr;
    const int result =
        sd_bus_call_method(bus_.get(), kwinName, "/Scripting", scriptingInterface, "loadScript",
                           error.get(), &answer, "ss", path.c_str(), pluginName);
    const Message reply(answer);
    std::int32_t id = -1;
    if (result < 0 || sd_bus_message_read(reply.get(), "i", &id) < 0) {
        throw OpenError("KWin refused to load its script: " + error.describe(result));
    }
    if (id < 0) {
        throw OpenError("KWin refused to load its script");
    }
    const auto had = [](const std::vector<std::string>& nodes, const std::string& name) {
        return std::ranges::find(nodes, name) != nodes.end();
    };
    run(id, had(scripting, "Script" + std::to_string(id)) || had(root, std::to_string(id)));
}

void CursorScript::run(int id, bool taken) {
    if (taken) {
        BusError error;
        const int result =
            sd_bus_call_method(bus_.get(), kwinName, "/Scripting", scriptingInterface, "start",
                               error.get(), nullptr, "");
        if (result < 0) {
            throw OpenError("KWin did not start its script: " + error.describe(result));
        }
        return;
    }
    std::string errors;
    for (const std::string& path :
         {"/Scripting/Script" + std::to_string(id), "/" + std::to_string(id)}) {
        BusError error;
        // KWin answers once it has read and evaluated the script.
        const int result = sd_bus_call_method(bus_.get(), kwinName, path.c_str(), scriptInterface,
                                              "run", error.get(), nullptr, "");
        if (result >= 0) {
            return;
        }
        errors = error.describe(result);
        if (!error.is("org.freedesktop.DBus.Error.UnknownObject") &&
            !error.is("org.freedesktop.DBus.Error.UnknownMethod")) {
            break;
        }
    }
    throw OpenError("KWin did not run its script: " + errors);
}

std::vector<std::string> CursorScript::childNodes(const char* path) {
    BusError error;
    sd_bus_message* answer = nullptr;
    const int result =
        sd_bus_call_method(bus_.get(), kwinName, path, "org.freedesktop.DBus.Introspectable",
                           "Introspect", error.get(), &answer, "");
    const Message reply(answer);
    const char* xml = nullptr;
    std::vector<std::string> nodes;
    if (result < 0 || sd_bus_message_read(reply.get(), "s", &xml) < 0 || xml == nullptr) {
        return nodes;
    }
    const std::string_view text(xml);
    constexpr std::string_view tag = "<node name=\"";
    for (std::size_t at = text.find(tag); at != std::string_view::npos; at = text.find(tag, at)) {
        at += tag.size();
        const std::size_t end = text.find('"', at);
        if (end == std::string_view::npos) {
            break;
        }
        nodes.emplace_back(text.substr(at, end - at));
    }
    return nodes;
}

void CursorScript::waitForFirstReport() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + answerTimeout;
    while (!position_) {
        dispatch();
        if (!live_) {
            throw OpenError("KWin left the session bus as its script started");
        }
        if (position_) {
            break;
        }
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            throw OpenError("KWin's script did not report where the pointer is");
        }
        sd_bus_wait(bus_.get(),
                    static_cast<std::uint64_t>(
                        std::chrono::duration_cast<std::chrono::microseconds>(left).count()));
    }
    // The first report proves KWin has read the script: the memory can go.
    close(memfd_);
    memfd_ = -1;
}

void CursorScript::checkLoaded() {
    if (live_ && !loaded()) {
        live_ = false;
    }
}

int CursorScript::descriptor() const {
    return sd_bus_get_fd(bus_.get());
}

void CursorScript::dispatch() {
    for (;;) {
        const int result = sd_bus_process(bus_.get(), nullptr);
        if (result < 0) {
            live_ = false; // the connection is gone, and KWin's reports with it
            return;
        }
        if (result == 0) {
            return;
        }
    }
}

int CursorScript::onCall(sd_bus_message* message, void* data, sd_bus_error* error) {
    auto* self = static_cast<CursorScript*>(data);
    if (sd_bus_message_is_method_call(message, callbackInterface, "Moved") == 0) {
        return 0; // not ours: sd-bus answers that there is no such method
    }
    const char* sender = sd_bus_message_get_sender(message);
    if (sender == nullptr || self->kwinOwner_ != sender) {
        return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "only KWin reports here");
    }
    platform::Point reported;
    if (!readCoordinate(message, reported.x) || !readCoordinate(message, reported.y)) {
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "two numbers expected");
    }
    self->position_ = reported;
    return sd_bus_reply_method_return(message, "");
}

} // namespace lnx::input::kde
