# The cross build for 64-bit Windows (the windows preset): the static Qt that
# scripts/build-qt-windows made, a program that needs no DLL of its own, and
# tests that run under Wine.
# Qt's prefix: the environment's STREVANE_QT_WINDOWS, else the cache
# variable, else the cache folder that scripts/build-qt-windows fills.
set(STREVANE_QT_WINDOWS "" CACHE PATH "Prefix of the static Qt for Windows")
if(NOT "$ENV{STREVANE_QT_WINDOWS}" STREQUAL "")
    set(STREVANE_QT_WINDOWS "$ENV{STREVANE_QT_WINDOWS}" CACHE PATH "" FORCE)
elseif(NOT STREVANE_QT_WINDOWS)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-qt-windows --prefix
        OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(STREVANE_QT_WINDOWS "${prefix}" CACHE PATH "" FORCE)
endif()
if(NOT EXISTS "${STREVANE_QT_WINDOWS}/lib/cmake/Qt6/Qt6Config.cmake")
    message(FATAL_ERROR "No Qt for Windows at '${STREVANE_QT_WINDOWS}': "
        "scripts/build-qt-windows builds it and prints its prefix.")
endif()
# A build folder keeps the package folders of the Qt it was first made
# with; when the prefix changes (another Qt configuration), they must go.
get_cmake_property(cached CACHE_VARIABLES)
foreach(variable IN LISTS cached)
    if(variable MATCHES "^Qt6.*_DIR$")
        string(FIND "${${variable}}" "${STREVANE_QT_WINDOWS}/" at)
        if(NOT at EQUAL 0)
            unset(${variable} CACHE)
        endif()
    endif()
endforeach()
# rcc writes each file's time into the resources unless it is given a date;
# the icons' times mean nothing to the program, so every build takes the same.
set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM "${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=1")
# Qt's headers are named by the prefix Qt was configured for, not by where
# this machine keeps them.
add_compile_options("-ffile-prefix-map=${STREVANE_QT_WINDOWS}=/strevane-qt")
list(APPEND CMAKE_FIND_ROOT_PATH "${STREVANE_QT_WINDOWS}")
list(APPEND CMAKE_PREFIX_PATH "${STREVANE_QT_WINDOWS}")
# moc, rcc and uic are the build machine's own Qt of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Qt links itself statically; the C++ runtime and winpthreads must be too,
# or strevane.exe would need the compiler's DLLs beside it. A release
# program carries no symbols.
add_link_options(-static $<$<CONFIG:Release>:-s>)
