// The session bus connection that both Wayland paths rely on: the watch on a compositor's bus
// name that tells them their compositor went, and the connection's own end when the bus itself
// goes. On a private session bus of a real dbus-daemon; a client stands for the compositor and
// owns a name.
#include "platform/linux/input/sd_bus.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/types.h>

#include <FL/Fl.H>

namespace lnx::input {
namespace {

constexpr const char* compositorName = "org.verrimot.StandIn";

// One line of what a command printed, without its line end.
std::string line(FILE* output) {
    std::array<char, 512> text{};
    if (std::fgets(text.data(), text.size(), output) == nullptr) {
        return {};
    }
    std::string read = text.data();
    read.erase(read.find_last_not_of('\n') + 1);
    return read;
}

class OwnerWatch : public testing::Test {
protected:
    void SetUp() override {
        FILE* daemon = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        ASSERT_NE(daemon, nullptr);
        const std::string address = line(daemon);
        const std::string pid = line(daemon);
        pclose(daemon);
        ASSERT_FALSE(address.empty() || pid.empty()) << "dbus-daemon did not start";
        daemon_ = static_cast<pid_t>(std::stol(pid));
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        watcher_ = std::make_unique<BusConnection>();
        compositor_ = std::make_unique<BusConnection>();
        ASSERT_GE(sd_bus_request_name(compositor_->get(), compositorName, 0), 0);
    }

    void TearDown() override {
        if (daemon_ > 0) {
            kill(daemon_, SIGTERM);
        }
    }

    // Handles what the watcher has been sent until the daemon has done with everything that
    // happened so far: a round trip of the watcher's own comes back after the signals sent
    // before it.
    void settle() {
        watcher_->nameHasOwner("org.freedesktop.DBus");
        watcher_->dispatch();
    }

    // Waits until the daemon has seen the compositor's name go.
    void waitUntilUnowned() {
        watcher_->waitUntil([this] { return !watcher_->nameHasOwner(compositorName); },
                            std::chrono::seconds(5), "the name was never freed");
    }

    pid_t daemon_ = 0;
    std::unique_ptr<BusConnection> watcher_;
    std::unique_ptr<BusConnection> compositor_;
};

TEST_F(OwnerWatch, TheOwnersConnectionEndingEndsTheWatch) {
    bool live = true;
    const Slot watch = watcher_->watchOwnerLeaving(compositorName, live);
    compositor_.reset();
    waitUntilUnowned();
    settle();
    EXPECT_FALSE(live);
}

TEST_F(OwnerWatch, TheNameReleasedEndsTheWatch) {
    bool live = true;
    const Slot watch = watcher_->watchOwnerLeaving(compositorName, live);
    ASSERT_GE(sd_bus_release_name(compositor_->get(), compositorName), 0);
    settle();
    EXPECT_FALSE(live);
}

TEST_F(OwnerWatch, OtherNamesComingAndGoingAndANewOwnerArrivingDoNot) {
    bool live = true;
    const Slot watch = watcher_->watchOwnerLeaving(compositorName, live);
    // Another client's name comes and goes.
    BusConnection other;
    ASSERT_GE(sd_bus_request_name(other.get(), "org.verrimot.Other", 0), 0);
    ASSERT_GE(sd_bus_release_name(other.get(), "org.verrimot.Other"), 0);
    settle();
    EXPECT_TRUE(live);

    // The watched name taken by a client while nobody owned it: a compositor arriving.
    bool arrived = true;
    const Slot secondWatch = watcher_->watchOwnerLeaving("org.verrimot.Later", arrived);
    ASSERT_GE(sd_bus_request_name(other.get(), "org.verrimot.Later", 0), 0);
    settle();
    EXPECT_TRUE(arrived);
}

// The bus itself going (its daemon killed): sd-bus closes its descriptor as it finds the
// hang-up. From then on the connection is not live, and FLTK's loop no longer waits on the
// descriptor: a closed one in its select would make every wait fail at once, for ever.
TEST_F(OwnerWatch, TheBusGoingEndsTheConnectionAndItsWatch) {
    watcher_->watch();
    ASSERT_TRUE(watcher_->watched());
    ASSERT_EQ(kill(daemon_, SIGKILL), 0);
    daemon_ = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (watcher_->live() && std::chrono::steady_clock::now() < deadline) {
        Fl::wait(0.1);
    }
    EXPECT_FALSE(watcher_->live()) << "the hang-up was not noticed within 5 s";
    EXPECT_FALSE(watcher_->watched());
    // FLTK's loop is idle again: its select times out (0). A closed descriptor in it would make
    // it fail (EBADF, -1), a hung-up one be ready at once (1), on every pass.
    EXPECT_EQ(Fl::wait(0.01), 0.0);
    EXPECT_THROW(watcher_->call("ask the bus", "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "GetId"),
                 OpenError);
}

} // namespace
} // namespace lnx::input
