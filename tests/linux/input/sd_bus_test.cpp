// The watch on a compositor's bus name that both Wayland paths rely on to notice their
// compositor going: on a private session bus of a real dbus-daemon, a client stands for the
// compositor and owns a name.
#include "platform/linux/input/sd_bus.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/types.h>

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
        watcher_ = openSessionBus();
        compositor_ = openSessionBus();
        ASSERT_GE(sd_bus_request_name(compositor_.get(), compositorName, 0), 0);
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
        nameHasOwner(watcher_.get(), "org.freedesktop.DBus");
        while (sd_bus_process(watcher_.get(), nullptr) > 0) {
        }
    }

    // Waits until the daemon has seen the compositor's name go.
    void waitUntilUnowned() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (nameHasOwner(watcher_.get(), compositorName)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the name was never freed";
            sd_bus_wait(watcher_.get(), 10'000);
        }
    }

    pid_t daemon_ = 0;
    Bus watcher_;
    Bus compositor_;
};

TEST_F(OwnerWatch, TheOwnersConnectionEndingEndsTheWatch) {
    bool live = true;
    const Slot watch = watchOwnerLeaving(watcher_.get(), compositorName, live);
    compositor_.reset();
    waitUntilUnowned();
    settle();
    EXPECT_FALSE(live);
}

TEST_F(OwnerWatch, TheNameReleasedEndsTheWatch) {
    bool live = true;
    const Slot watch = watchOwnerLeaving(watcher_.get(), compositorName, live);
    ASSERT_GE(sd_bus_release_name(compositor_.get(), compositorName), 0);
    settle();
    EXPECT_FALSE(live);
}

TEST_F(OwnerWatch, OtherNamesComingAndGoingAndANewOwnerArrivingDoNot) {
    bool live = true;
    const Slot watch = watchOwnerLeaving(watcher_.get(), compositorName, live);
    // Another client's name comes and goes.
    Bus other = openSessionBus();
    ASSERT_GE(sd_bus_request_name(other.get(), "org.verrimot.Other", 0), 0);
    ASSERT_GE(sd_bus_release_name(other.get(), "org.verrimot.Other"), 0);
    settle();
    EXPECT_TRUE(live);

    // The watched name taken by a client while nobody owned it: a compositor arriving.
    bool arrived = true;
    const Slot secondWatch = watchOwnerLeaving(watcher_.get(), "org.verrimot.Later", arrived);
    ASSERT_GE(sd_bus_request_name(other.get(), "org.verrimot.Later", 0), 0);
    settle();
    EXPECT_TRUE(arrived);
}

} // namespace
} // namespace lnx::input
