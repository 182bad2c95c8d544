// The KWin script that reports the pointer's position (see kwin_cursor_script.h).
//
// KWin numbers a new script by how many it holds, so once an earlier script was unloaded, ours
// can get the number of one still loaded, and with it that script's D-Bus object: run() would
// go to the other script. The objects there before ours tell; then Scripting.start runs every
// loaded script not yet running, ours among them. Plasma 6 puts a script's object at
// /Scripting/Script<n>, Plasma 5 at /<n>.
//
// Implemented:
//  [X] the bus name taken; a leftover unloaded; the script loaded from a memfd and run, its
//      first report awaited.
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
#include <unistd.h>

namespace lnx::input::kde {
namespace {

constexpr const char* kwinName = "org.kde.KWin";
constexpr const char* scriptingInterface = "org.kde.kwin.Scripting";
constexpr const char* scriptInterface = "org.kde.kwin.Script";
constexpr const char* callbackPath = "/org/verrimot/Cursor";
constexpr const char* callbackInterface = "org.verrimot.Cursor";
// Held while our script is loaded (see kwin_cursor_script.h), under this plugin name.
constexpr const char* busName = "org.verrimot.Pointer";
constexpr const char* pluginName = "verrimot-pointer";
// An unload is looked at once more, for a busy machine.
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

CursorScript::CursorScript(std::unique_ptr<BusConnection> bus)
    : bus_(std::move(bus)) {
    unique_ = bus_->uniqueName();
    const std::optional<std::string> owner = bus_->nameOwner(kwinName);
    if (!owner) {
        throw OpenError("KWin is not on the session bus");
    }
    kwinOwner_ = *owner;
    sd_bus_slot* slot = nullptr;
    const int result = sd_bus_add_object(bus_->get(), &slot, callbackPath, onCall, this);
    slots_.emplace_back(slot);
    if (result < 0) {
        throw OpenError(std::string("cannot serve KWin's reports: ") + std::strerror(-result));
    }
    // A KWin that ends (or restarts) takes our script with it; its name leaves the bus.
    slots_.push_back(bus_->watchOwnerLeaving(kwinName, live_));
    takeName();
    unloadLeftover();
    load();
    bus_->waitUntil(
        [this] {
            if (!live()) {
                throw OpenError("KWin left the session bus as its script started");
            }
            return position_.has_value();
        },
        answerLimit, "KWin's script did not report where the pointer is");
    // The first report proves KWin has read the script: the memory can go.
    close(memfd_);
    memfd_ = -1;
    running_ = true;
}

CursorScript::~CursorScript() {
    question_.reset();
    if (live()) {
        // Written out as the connection closes; KWin unloads the script after we have gone.
        bus_->send(kwinName, "/Scripting", scriptingInterface, "unloadScript", "s", pluginName);
    }
    slots_.clear();
    if (memfd_ >= 0) {
        close(memfd_);
    }
}

void CursorScript::takeName() {
    const int result = sd_bus_request_name(bus_->get(), busName, 0);
    if (result == -EEXIST) {
        throw OpenError("another Verrimot already reads the pointer through KWin in this "
                        "session, showing its boxes on another X display");
    }
    if (result < 0) {
        BusError none;
        throw OpenError("cannot take a name on the session bus: " + none.describe(result));
    }
}

void CursorScript::ask() {
    sd_bus_slot* slot = nullptr;
    const int result =
        sd_bus_call_method_async(bus_->get(), &slot, kwinName, "/Scripting", scriptingInterface,
                                 "isScriptLoaded", onLoadedAnswer, this, "s", pluginName);
    question_.reset(slot);
    pending_ = bus_->sent(result);
    if (!pending_) {
        loaded_ = false;
    }
}

void CursorScript::askLoaded() {
    if (!pending_ && live()) {
        ask();
    }
}

int CursorScript::onLoadedAnswer(sd_bus_message* message, void* data, sd_bus_error*) {
    auto* self = static_cast<CursorScript*>(data);
    int loaded = 0;
    // An error answer (KWin gone, no answer in time) counts as not loaded.
    const bool yes = sd_bus_message_is_method_error(message, nullptr) == 0 &&
                     sd_bus_message_read(message, "b", &loaded) >= 0 && loaded != 0;
    self->pending_ = false;
    self->loaded_ = yes;
    if (self->running_ && !yes) {
        self->live_ = false;
    }
    return 0;
}

void CursorScript::unloadLeftover() {
    ask();
    bus_->waitUntil([this] { return !pending_; }, answerLimit,
                    "KWin did not say which scripts it has loaded");
    if (loaded_ != true) {
        return;
    }
    bus_->send(kwinName, "/Scripting", scriptingInterface, "unloadScript", "s", pluginName);
    // KWin deletes an unloaded script on its next pass, and until then a script of the same
    // name cannot be loaded: asked again as soon as each answer comes.
    ask();
    bus_->waitUntil(
        [this] {
            if (pending_) {
                return false;
            }
            if (loaded_ == true) {
                ask();
                return false;
            }
            return true;
        },
        unloadTimeout, "KWin did not unload the script a previous run of Verrimot left");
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

    const std::vector<std::string> scripting = bus_->childNodes(kwinName, "/Scripting");
    const std::vector<std::string> root = bus_->childNodes(kwinName, "/");
    const Message reply =
        bus_->call("KWin refused to load its script", kwinName, "/Scripting", scriptingInterface,
                   "loadScript", "ss", path.c_str(), pluginName);
    std::int32_t id = -1;
    if (sd_bus_message_read(reply.get(), "i", &id) < 0 || id < 0) {
        throw OpenError("KWin refused to load its script");
    }
    const auto had = [](const std::vector<std::string>& nodes, const std::string& name) {
        return std::ranges::find(nodes, name) != nodes.end();
    };
    run(id, had(scripting, "Script" + std::to_string(id)) || had(root, std::to_string(id)));
}

void CursorScript::run(int id, bool taken) {
    if (taken) {
        bus_->call("KWin did not start its script", kwinName, "/Scripting", scriptingInterface,
                   "start");
        return;
    }
    std::string errors;
    for (const std::string& path :
         {"/Scripting/Script" + std::to_string(id), "/" + std::to_string(id)}) {
        BusError error;
        // KWin answers once it has read and evaluated the script.
        const int result = sd_bus_call_method(bus_->get(), kwinName, path.c_str(), scriptInterface,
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
