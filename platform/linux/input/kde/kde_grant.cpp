// The desktop entry that grants the program KWin's fake input (see kde_grant.h).
//
// Implemented:
//  [X] the entry's text, with the program's path in a form KWin and the desktop entry format
//      read alike, or no entry for a path that has none; one file a program path, in the
//      user's data folder by the XDG rules (XDG_DATA_HOME, or HOME's .local/share).
//  [X] the file written whole or not at all (a temporary file, then a rename), with POSIX calls:
//      the C++ library's file streams and std::filesystem would bring its locale machinery into
//      the executable, a quarter of its size and a megabyte of its resident set.
//  [X] what happened always said: the exit status and standard error tell whether the entry is
//      written, also when standard output is closed, full or a pipe nobody reads.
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

// The length of the UTF-8 sequence text starts with, or 0 when it starts with none (a stray
// continuation byte, an overlong form, a surrogate, a code point past U+10FFFF, a cut end).
std::size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    std::uint32_t least = 0; // the smallest code point the length may carry
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0U) == 0xC0) {
        length = 2, codePoint = lead & 0x1FU, least = 0x80;
    } else if ((lead & 0xF0U) == 0xE0) {
        length = 3, codePoint = lead & 0x0FU, least = 0x800;
    } else if ((lead & 0xF8U) == 0xF0) {
        length = 4, codePoint = lead & 0x07U, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0U) != 0x80) {
            return 0;
        }
        codePoint = codePoint << 6U | (byte(i) & 0x3FU);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < least || surrogate || codePoint > 0x10FFFF ? 0 : length;
}

// C0 controls and DEL; C1 controls (U+0080 to U+009F) are two bytes, C2 80 to C2 9F.
bool controlAt(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x20 || lead == 0x7F) {
        return true;
    }
    const auto next = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0;
    return lead == 0xC2 && next >= 0x80 && next <= 0x9F;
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

// An absolute folder without its trailing slashes ("/" becomes ""), so that a name appended
// after a slash has exactly one.
std::optional<std::string> absoluteFolder(const char* value) {
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    std::string folder = value;
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

std::string whyNoEntry(PathProblem problem, const std::string& program) {
    const std::string path = shown(program);
    switch (problem) {
    case PathProblem::notUtf8:
        return "its path, " + path + ", is not UTF-8 text, which a desktop entry must be";
    case PathProblem::controlCharacter:
        return "its path, " + path +
               ", holds a control character, which a desktop entry "
               "cannot carry";
    default:
        return "its path, " + path +
               ", holds one of \" ` $ \\ %, which a desktop entry must escape and which KDE "
               "Plasma then does not read back as the path";
    }
}

} // namespace

PathProblem pathProblem(std::string_view program) {
    if (program.empty() || program.front() != '/') {
        return PathProblem::notAbsolute;
    }
    for (std::size_t at = 0; at < program.size();) {
        const std::string_view rest = program.substr(at);
        const std::size_t length = utf8SequenceLength(rest);
        if (length == 0) {
            return PathProblem::notUtf8;
        }
        if (controlAt(rest)) {
            return PathProblem::controlCharacter;
        }
        if (const char c = program[at]; c == '"' || c == '`' || c == '$' || c == '\\' || c == '%') {
            return PathProblem::escapedCharacter;
        }
        at += length;
    }
    return PathProblem::none;
}

std::optional<std::string> execWord(std::string_view program) {
    if (pathProblem(program) != PathProblem::none) {
        return std::nullopt;
    }
    // In double quotes every other character the format reserves (blanks, ' # ; & | < > ~ * ?
    // ( ) and the like) stands for itself, as it does for KWin.
    return "\"" + std::string(program) + "\"";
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

std::optional<std::string> dataHome(const char* xdgDataHome, const char* home) {
    if (auto data = absoluteFolder(xdgDataHome)) {
        return data;
    }
    if (auto folder = absoluteFolder(home)) {
        return *folder + "/.local/share";
    }
    return std::nullopt;
}

std::string grantFile(std::string_view dataHome, std::string_view program) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string hex(16, '0');
    std::uint64_t hash = pathHash(program);
    for (auto digit = hex.rbegin(); digit != hex.rend(); ++digit, hash >>= 4U) {
        *digit = digits[hash & 0xfU];
    }
    return std::string(dataHome) + "/applications/verrimot-" + hex + ".desktop";
}

std::optional<std::string> thisProgram() {
    const std::unique_ptr<char, decltype(&std::free)> path(realpath("/proc/self/exe", nullptr),
                                                           &std::free);
    if (path == nullptr) {
        return std::nullopt;
    }
    return std::string(path.get());
}

std::string shown(std::string_view text) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (controlAt(text.substr(i))) {
            const bool c1 = c == 0xC2;
            const auto code = c1 ? static_cast<unsigned char>(text[++i]) : c;
            out += c1 ? "\\u00" : "\\x";
            out += digits[code >> 4U];
            out += digits[code & 0xfU];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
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
        std::fprintf(stderr,
                     "verrimot: KDE Plasma cannot be given the permission for this copy of "
                     "Verrimot: %s. Move or rename it, then run verrimot --allow-on-kde again. "
                     "Nothing was written.\n",
                     whyNoEntry(pathProblem(*self), *self).c_str());
        return 1;
    }
    const auto data = dataHome(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!data) {
        std::fprintf(stderr, "verrimot: cannot tell where your applications menu is: neither "
                             "XDG_DATA_HOME nor HOME is an absolute path. Nothing was written.\n");
        return 1;
    }
    const std::string file = grantFile(*data, *self);
    if (!makeFolders(file.substr(0, file.rfind('/'))) || !writeWhole(file, *entry)) {
        std::fprintf(stderr, "verrimot: cannot write %s: %s\n", shown(file).c_str(),
                     std::strerror(errno));
        return 1;
    }
    // The entry is the command's work, done; the confirmation only tells where it went. So a
    // standard output that will not take it (closed, full, a pipe nobody reads: SIGPIPE is
    // ignored for this command) is said on standard error, and the status stays 0.
    const bool printed =
        std::printf("Verrimot may now move the pointer and click in KDE Plasma's Wayland "
                    "session:\n%s names %s with that permission.\n"
                    "Delete that file to take the permission back.\n",
                    shown(file).c_str(), self->c_str()) >= 0;
    if (std::fflush(stdout) != 0 || !printed) {
        std::fprintf(stderr,
                     "verrimot: the permission is written (%s names %s), but standard output "
                     "would not take this confirmation: %s\n",
                     shown(file).c_str(), self->c_str(), std::strerror(errno));
    }
    return 0;
}

} // namespace lnx::input::kde
