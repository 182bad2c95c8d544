# Cross-build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# One standalone file: the GCC runtime and the C++ library are linked in, not shipped as DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# At -Os GCC merges a constructor's complete and base variants into one "unified" variant
# (C4, -fdeclone-ctor-dtor), since PE has no symbol aliases to share one body. A call to a
# constructor of an extern template, such as std::string's move constructor, then names that
# C4 symbol, which the C++ library (built at -O2) does not have: GCC 16, which applies the
# library's extern templates to C++20 as well, fails to link so. Keeping the two variants makes
# the call name the one the library has; it costs Verrimot.exe nothing measurable.
set(CMAKE_CXX_FLAGS_INIT "-fno-declone-ctor-dtor")
