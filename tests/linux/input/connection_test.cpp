// What every connection of the input paths relies on, on the plainest connection there is: the
// read end of a pipe, whose far end the test writes to and closes. A closed far end is a hang-up
// (the descriptor is readable for ever, and a read says end of file), as a compositor or a bus
// that goes; the connection must find it once, stop FLTK's watch of it, and say the same to every
// wait after; a signal that interrupts a wait must not end the wait early.
#include "platform/linux/input/connection.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

#include <FL/Fl.H>

namespace lnx::input {
namespace {

using namespace std::chrono_literals;

// The read end of a pipe as a connection: handle() reads what has come, and fails on the end of
// file (the far end closed) or an error.
class PipeConnection final : public Connection {
public:
    PipeConnection()
        : Connection("the pipe") {
        int ends[2] = {-1, -1};
        EXPECT_EQ(pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0) << "pipe2: errno " << errno;
        read_ = ends[0];
        write_ = ends[1];
    }
    ~PipeConnection() override {
        closeFarEnd();
        ::close(read_);
    }
    PipeConnection(const PipeConnection&) = delete;
    PipeConnection& operator=(const PipeConnection&) = delete;
    PipeConnection(PipeConnection&&) = delete;
    PipeConnection& operator=(PipeConnection&&) = delete;

    void send(const std::string& bytes) const {
        ASSERT_EQ(::write(write_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void closeFarEnd() {
        if (write_ >= 0) {
            ::close(write_);
            write_ = -1;
        }
    }

    [[nodiscard]] int readEnd() const { return read_; }

    std::string received;
    int handled = 0; // calls of handle()

protected:
    [[nodiscard]] int descriptor() const override { return read_; }
    bool handle() override {
        ++handled;
        char buffer[64];
        for (;;) {
            const ssize_t got = ::read(read_, buffer, sizeof buffer);
            if (got > 0) {
                received.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            return got < 0 && errno == EAGAIN; // 0: the far end closed
        }
    }

private:
    int read_ = -1;
    int write_ = -1;
};

// Waits that are meant to fail say which way they failed.
std::string openErrorOf(const std::function<void()>& wait) {
    try {
        wait();
    } catch (const OpenError& error) {
        return error.what();
    }
    return "no OpenError";
}

TEST(Connection, FindsAFailureOnceAndSaysTheSameToEveryWaitAfter) {
    PipeConnection pipe;
    pipe.send("ab");
    pipe.dispatch();
    EXPECT_TRUE(pipe.live());
    EXPECT_EQ(pipe.received, "ab");

    pipe.closeFarEnd();
    pipe.dispatch();
    EXPECT_FALSE(pipe.live());
    const int handled = pipe.handled;
    // Once failed, nothing more is read from it, however often it is dispatched or waited on.
    pipe.dispatch();
    for (int wait = 0; wait < 2; ++wait) {
        EXPECT_EQ(openErrorOf([&pipe] {
                      pipe.waitUntil([] { return false; }, 1s, "the pipe said nothing");
                  }),
                  "the pipe closed the connection")
            << "wait " << wait;
        EXPECT_EQ(openErrorOf([&pipe] { pipe.waitFor([] { return false; }, 1s); }),
                  "the pipe closed the connection")
            << "wait " << wait;
    }
    EXPECT_EQ(pipe.handled, handled);
    EXPECT_FALSE(pipe.live());
}

TEST(Connection, AWaitEndsWithWhatItWaitedForTheDeadlineOrTheFarEndGone) {
    {
        PipeConnection pipe;
        pipe.send("x");
        EXPECT_TRUE(pipe.waitFor([&pipe] { return !pipe.received.empty(); }, 1s));
    }
    {
        PipeConnection pipe;
        EXPECT_EQ(openErrorOf([&pipe] {
                      pipe.waitUntil([] { return false; }, 50ms, "the pipe said nothing");
                  }),
                  "the pipe said nothing");
        EXPECT_TRUE(pipe.live()) << "a silent peer is not a failed one";
    }
    {
        // The far end closes while the wait waits on it.
        PipeConnection pipe;
        std::thread closer([&pipe] {
            std::this_thread::sleep_for(30ms);
            pipe.closeFarEnd();
        });
        const std::string said = openErrorOf(
            [&pipe] { pipe.waitUntil([] { return false; }, 10s, "the pipe said nothing"); });
        closer.join();
        EXPECT_EQ(said, "the pipe closed the connection");
    }
}

TEST(Connection, TheWatchStopsWhenTheConnectionFails) {
    PipeConnection pipe;
    int looks = 0;
    pipe.watch([&looks] { ++looks; });
    ASSERT_TRUE(pipe.watched());

    pipe.send("hello");
    for (int pass = 0; pass < 50 && pipe.received.empty(); ++pass) {
        Fl::wait(0.1);
    }
    EXPECT_EQ(pipe.received, "hello");
    EXPECT_TRUE(pipe.watched());
    EXPECT_GE(looks, 1) << "the owner's look after each dispatch";

    pipe.closeFarEnd();
    for (int pass = 0; pass < 50 && pipe.live(); ++pass) {
        Fl::wait(0.1);
    }
    EXPECT_FALSE(pipe.live());
    EXPECT_FALSE(pipe.watched());
    // A hung-up descriptor is readable for ever: still watched, FLTK's loop would call the
    // handler on every pass; stopped, a pass waits for its time and handles nothing.
    const int handled = pipe.handled;
    Fl::wait(0.05);
    Fl::wait(0.05);
    EXPECT_EQ(pipe.handled, handled);

    // A failed connection is not watched again.
    pipe.watch();
    EXPECT_FALSE(pipe.watched());
}

TEST(Connection, AFailureTheOwnerFindsStopsTheWatchToo) {
    // The path dispatches before it reads the pointer: a hang-up found there, outside FLTK's
    // loop, must end the loop's watch as well.
    PipeConnection pipe;
    pipe.watch();
    pipe.closeFarEnd();
    pipe.dispatch();
    EXPECT_FALSE(pipe.live());
    EXPECT_FALSE(pipe.watched());
    const int handled = pipe.handled;
    Fl::wait(0.05);
    EXPECT_EQ(pipe.handled, handled) << "FLTK's loop still handles the hung-up pipe";
}

std::atomic<int> interruptions{0};
void interrupted(int) {
    interruptions.fetch_add(1);
}

// SIGUSR1 sent to this thread while it waits, with a handler and without SA_RESTART, so that the
// wait's poll comes back with EINTR; restored afterwards.
class Interruption {
public:
    explicit Interruption(std::chrono::milliseconds after)
        : waiter_(pthread_self()) {
        struct sigaction action{};
        action.sa_handler = interrupted;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &previous_);
        interruptions = 0;
        sender_ = std::thread([this, after] {
            std::this_thread::sleep_for(after);
            pthread_kill(waiter_, SIGUSR1);
        });
    }
    ~Interruption() {
        sender_.join();
        sigaction(SIGUSR1, &previous_, nullptr);
    }
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;
    Interruption(Interruption&&) = delete;
    Interruption& operator=(Interruption&&) = delete;

private:
    pthread_t waiter_;
    struct sigaction previous_{};
    std::thread sender_;
};

TEST(Connection, AWaitGoesOnThroughAnInterruption) {
    {
        // Nothing comes: the interrupted poll is not taken for something ready, and the wait
        // ends at its deadline, not before.
        PipeConnection pipe;
        pollfd readable{pipe.readEnd(), POLLIN, 0};
        const Clock::time_point deadline = Clock::now() + 300ms;
        bool ready = true;
        {
            const Interruption signal(30ms);
            ready = pollUntil({&readable, 1}, deadline);
        }
        EXPECT_EQ(interruptions.load(), 1) << "the signal did not interrupt the wait";
        EXPECT_FALSE(ready) << "an interruption ended the wait as if the pipe were readable";
        const auto early =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        EXPECT_LE(early.count(), 0)
            << "the wait ended " << early.count() << " ms before its deadline";
    }
    {
        // What comes after the interruption is what the wait returns with.
        PipeConnection pipe;
        std::thread writer([&pipe] {
            std::this_thread::sleep_for(80ms);
            pipe.send("late");
        });
        bool got = false;
        {
            const Interruption signal(20ms);
            got = pipe.waitFor([&pipe] { return !pipe.received.empty(); }, 5s);
        }
        writer.join();
        EXPECT_EQ(interruptions.load(), 1) << "the signal did not interrupt the wait";
        EXPECT_TRUE(got);
        EXPECT_EQ(pipe.received, "late");
        EXPECT_TRUE(pipe.live());
    }
}

} // namespace
} // namespace lnx::input
