# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix-thread compilers, which
# std::thread needs). Libraries, headers and CMake packages come only from the mingw sysroot and
# the prefixes given in CMAKE_PREFIX_PATH (Qt for Windows, ...); programs come from the host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VTQ_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VTQ_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VTQ_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VTQ_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VTQ_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
