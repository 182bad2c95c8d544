// The ending signals, read from a signalfd in FLTK's loop (see termination_signals.h).
#include "platform/linux/termination_signals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>
#include <utility>

namespace lnx {
namespace {

constexpr std::array endingSignals{SIGTERM, SIGINT, SIGHUP};

sigset_t endingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : endingSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal)) {
    const sigset_t set = endingSet();
    // pthread_sigmask, not sigprocmask: the mask is this thread's, and the threads it starts
    // inherit it.
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) {
        throw std::runtime_error("cannot block the ending signals");
    }
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        throw std::runtime_error(std::string("signalfd: ") + std::strerror(errno));
    }
    watch_.emplace(fd_, [this] { return ready(); });
}

TerminationSignals::~TerminationSignals() {
    watch_.reset();
    close(fd_);
}

bool TerminationSignals::ready() {
    signalfd_siginfo info{};
    if (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        onSignal_(static_cast<int>(info.ssi_signo));
    }
    return true;
}

void endBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    // Pending once unblocked, and delivered to this thread before the call returns.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    // raise returns when the signal did not end the process (cppcheck takes it for noreturn).
    // cppcheck-suppress unreachableCode
    std::_Exit(128 + signal);
}

} // namespace lnx
