// The desktop entry that grants the program KWin's fake input (see kde_grant.h).
//
// Implemented:
//  [X] the entry's text, with the program's path quoted as the desktop entry format's Exec= key
//      wants; one file a program path, in XDG_DATA_HOME/applications (or ~/.local/share's).
//  [X] the file written whole or not at all (a temporary file, then a rename).
// Not implemented:
//  [ ] removing an entry: deleting the file takes the permission back.
#include "platform/linux/input/kde/kde_grant.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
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

int allowThisProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "verrimot: cannot tell where this program is: %s\n",
                     error.message().c_str());
        return 1;
    }
    const auto entry = grantEntry(self.string());
    if (!entry) {
        std::fprintf(stderr, "verrimot: no desktop entry can name this program's path: %s\n",
                     self.c_str());
        return 1;
    }
    const std::filesystem::path file = grantFile(dataHome(), self.string());
    std::filesystem::create_directories(file.parent_path(), error);
    const std::filesystem::path written =
        file.string() + ".part-" + std::to_string(static_cast<long>(getpid()));
    bool ok = !error;
    if (ok) {
        std::ofstream out(written, std::ios::trunc);
        out << *entry;
        out.close();
        ok = !out.fail();
    }
    if (ok) {
        std::filesystem::rename(written, file, error);
        ok = !error;
    }
    if (!ok) {
        const std::string why = error ? error.message() : std::strerror(errno);
        std::filesystem::remove(written, error);
        std::fprintf(stderr, "verrimot: cannot write %s: %s\n", file.c_str(), why.c_str());
        return 1;
    }
    std::printf("Verrimot may now move the pointer and click in KDE Plasma's Wayland session:\n"
                "%s names %s with that permission.\n"
                "Delete that file to take the permission back.\n",
                file.c_str(), self.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace lnx::input::kde
