# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (POSIX threads,
# which std::thread and Qt need). Used for the static Qt that
# scripts/build-qt-windows makes and for the program itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(STREVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${STREVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${STREVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${STREVANE_MINGW_TRIPLE}-windres)

# Libraries and headers come from the mingw-w64 root (and the prefixes a
# project adds to CMAKE_FIND_ROOT_PATH), tools from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${STREVANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
