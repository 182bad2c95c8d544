// A shared library that the program loads when it first calls it, rather than at its start: the
// libraries of the Wayland paths (sd-bus's libsystemd, libpipewire), which an X11 session never
// calls, and whose pages, and those of what they load in turn, its process then never maps.
//
// The program calls such a library's functions by their own names, as if it were linked
// against it: each is defined in the program by a file of forwarders (input/loaded_*.cpp), which
// loads the library on the first call and finds the function in it. The package depends on the
// libraries all the same, so they are there whenever a path needs them; one that cannot be
// loaded, or lacks a function, ends the program with the reason, before anything has moved.
#pragma once

#include <string_view>

namespace lnx {

class RunTimeLibrary {
public:
    // soname: the name the library is loaded by, as a program linked against it would
    // ("libsystemd.so.0").
    explicit constexpr RunTimeLibrary(const char* soname)
        : soname_(soname) {}

    // The function named so, as the type the library's header declares it with; loads the
    // library first if it is not yet.
    template <class Function>
    Function function(const char* name) {
        // The address dlsym gives is the function's: POSIX makes the conversion work.
        return reinterpret_cast<Function>(address(name)); // NOLINT(*-reinterpret-cast)
    }

private:
    void* address(const char* name);
    [[noreturn]] void unavailable(std::string_view why) const;

    const char* soname_;
    void* handle_ = nullptr;
};

} // namespace lnx

// Defines name as a function of the program that calls library's function of that name, as
// its header declares it: result name parameters, called with arguments.
#define VERRIMOT_FORWARD(library, result, name, parameters, arguments)                             \
    extern "C" result name parameters {                                                            \
        static const auto real = (library).function<decltype(&(name))>(#name);                     \
        return real arguments;                                                                     \
    }
