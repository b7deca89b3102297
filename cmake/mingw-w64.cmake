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

# No path of the build machine goes into what is built: __FILE__ and the
# like name the source folder /src and the build folder /build (the later
# map wins where the build folder lies inside the source). Set once here for
# Qt's own build and for the program's, as options rather than flag strings
# so that a folder may hold spaces; this file is read more than once a run.
set(STREVANE_PREFIX_MAPS
    "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=/src"
    "-ffile-prefix-map=${CMAKE_BINARY_DIR}=/build")
get_property(strevane_options DIRECTORY PROPERTY COMPILE_OPTIONS)
list(GET STREVANE_PREFIX_MAPS 0 strevane_first_map)
if(NOT strevane_first_map IN_LIST strevane_options)
    add_compile_options(${STREVANE_PREFIX_MAPS})
endif()
# The linker writes no time into the PE header.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
