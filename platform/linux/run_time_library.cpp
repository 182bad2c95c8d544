// A library loaded on first use (see run_time_library.h).
#include "platform/linux/run_time_library.h"

#include "platform/platform.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>

namespace lnx {

void* RunTimeLibrary::address(const char* name) {
    if (handle_ == nullptr) {
        // Its own symbols for itself: what else the process has loaded keeps its own.
        handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            const char* why = dlerror();
            unavailable(why != nullptr ? why : "it was not found");
        }
    }
    void* found = dlsym(handle_, name);
    if (found == nullptr) {
        unavailable(std::string("it has no ") + name);
    }
    return found;
}

void RunTimeLibrary::unavailable(std::string_view why) const {
    std::fprintf(stderr, "Verrimot cannot load %s, which it needs in this session: %.*s\n", soname_,
                 static_cast<int>(why.size()), why.data());
    platform::endProcess(1);
}

} // namespace lnx
