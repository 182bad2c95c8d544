// The desktop entry that grants the program KWin's fake input (see kde_grant.h).
//
// Implemented:
//  [X] the entry's text, with the program's path quoted as the desktop entry format's Exec= key
//      wants; one file a program path, in XDG_DATA_HOME/applications (or ~/.local/share's).
//  [X] the file written whole or not at all (a temporary file, then a rename), with POSIX calls:
//      the C++ library's file streams and std::filesystem would bring its locale machinery into
//      the executable, a quarter of its size and a megabyte of its resident set.
// Not implemented:
//  [ ] removing an entry: deleting the file takes the permission back.
#include "platform/linux/input/kde/kde_grant.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace lnx::input::kde {
namespace {

// FNV-1a: a short, stable name for a path (std::hash may differ from one build to the next).
std::uint64_t pathHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Makes folder and the folders above it that are missing; false, with errno, if it cannot.
bool makeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

// Writes text into path whole, or not at all.
bool writeWhole(const std::string& path, const std::string& text) {
    const std::string part = path + ".part-" + std::to_string(static_cast<long>(getpid()));
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool closed = close(fd) == 0;
    if (written && closed && rename(part.c_str(), path.c_str()) == 0) {
        return true;
    }
    const int error = errno;
    unlink(part.c_str());
    errno = error;
    return false;
}

std::string dataHome() {
    if (const char* set = std::getenv("XDG_DATA_HOME"); set != nullptr && set[0] == '/') {
        return set;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share";
}

} // namespace

std::optional<std::string> execWord(std::string_view program) {
    if (program.empty() || program.front() != '/') {
        return std::nullopt;
    }
    // Inside double quotes, the format escapes ", `, $ and \ with a backslash; then, as for any
    // string value, every backslash is written twice; and a % is written twice as a field code
    // would otherwise begin.
    std::string word = "\"";
    for (const char c : program) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return std::nullopt;
        }
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            word += "\\\\";
        }
        if (c == '\\') {
            word += "\\\\";
        } else if (c == '%') {
            word += "%%";
        } else {
            word += c;
        }
    }
    return word + "\"";
}

std::optional<std::string> grantEntry(std::string_view program) {
    const auto exec = execWord(program);
    if (!exec) {
        return std::nullopt;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Verrimot\n"
           "Comment=Lets this copy of Verrimot click in KDE Plasma's Wayland session\n"
           "Exec=" +
           *exec +
           "\n"
           "NoDisplay=true\n"
           "X-KDE-Wayland-Interfaces=" +
           std::string(grantedInterfaces) + "\n";
}

std::string grantFile(std::string_view home, std::string_view program) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string hex(16, '0');
    std::uint64_t hash = pathHash(program);
    for (auto digit = hex.rbegin(); digit != hex.rend(); ++digit, hash >>= 4U) {
        *digit = digits[hash & 0xfU];
    }
    return std::string(home) + "/applications/verrimot-" + hex + ".desktop";
}

std::optional<std::string> thisProgram() {
    const std::unique_ptr<char, decltype(&std::free)> path(realpath("/proc/self/exe", nullptr),
                                                           &std::free);
    if (path == nullptr) {
        return std::nullopt;
    }
    return std::string(path.get());
}

int allowThisProgram() {
    const auto self = thisProgram();
    if (!self) {
        std::fprintf(stderr, "verrimot: cannot tell where this program is: %s\n",
                     std::strerror(errno));
        return 1;
    }
    const auto entry = grantEntry(*self);
    if (!entry) {
        std::fprintf(stderr, "verrimot: no desktop entry can name this program's path: %s\n",
                     self->c_str());
        return 1;
    }
    const std::string file = grantFile(dataHome(), *self);
    if (!makeFolders(file.substr(0, file.rfind('/'))) || !writeWhole(file, *entry)) {
        std::fprintf(stderr, "verrimot: cannot write %s: %s\n", file.c_str(), std::strerror(errno));
        return 1;
    }
    std::printf("Verrimot may now move the pointer and click in KDE Plasma's Wayland session:\n"
                "%s names %s with that permission.\n"
                "Delete that file to take the permission back.\n",
                file.c_str(), self->c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace lnx::input::kde
