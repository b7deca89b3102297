# strevane_add_test(NAME SOURCES ... LIBS ... [QT] [PROPERTIES ...])
#
# Adds a GoogleTest program and registers each of its tests with CTest. QT
# tests get a main() that makes a QApplication first, on Qt's offscreen
# platform, so no display is needed. PROPERTIES go to every test of the
# program (a RESOURCE_LOCK, say). A test finds its files through the
# STREVANE_TESTDATA macro: the testdata/ folder beside it. Other folders
# of the build machine that a test names start with STREVANE_HOST_ROOT.
#
# Cross-built for Windows, the programs run under wine64 (cmake/wine-run.sh)
# in one prefix for the test run, which the fixture WinePrefix makes first
# and removes last.
include(GoogleTest)

if(WIN32 AND CMAKE_CROSSCOMPILING)
    # GoogleTest from Debian's source (package googletest), built with the
    # cross compiler.
    set(BUILD_GMOCK OFF CACHE BOOL "")
    set(INSTALL_GTEST OFF CACHE BOOL "")
    add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

    find_program(STREVANE_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
    find_program(STREVANE_WINE64 wine64 REQUIRED)
    set(STREVANE_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix)
    set(STREVANE_WINE_RUN
        sh ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh ${STREVANE_WINE64} ${STREVANE_WINEPREFIX})
    set(CMAKE_CROSSCOMPILING_EMULATOR ${STREVANE_WINE_RUN})

    add_test(NAME WinePrefix.New COMMAND ${STREVANE_WINE_RUN} --new)
    add_test(NAME WinePrefix.Remove COMMAND ${STREVANE_WINE_RUN} --remove)
    set_tests_properties(WinePrefix.New PROPERTIES FIXTURES_SETUP WinePrefix TIMEOUT 120)
    set_tests_properties(WinePrefix.Remove PROPERTIES FIXTURES_CLEANUP WinePrefix)
    set(STREVANE_TEST_FIXTURES FIXTURES_REQUIRED WinePrefix)
    # The first listing of a program's tests may have to make a prefix.
    set(STREVANE_DISCOVERY_TIMEOUT 120)
    # How the test programs name the build machine's folders: through Wine's
    # drive Z:, which is the root folder.
    set(STREVANE_HOST_ROOT "Z:")
else()
    find_package(GTest REQUIRED)
    set(STREVANE_TEST_FIXTURES)
    set(STREVANE_DISCOVERY_TIMEOUT 5)
    set(STREVANE_HOST_ROOT "")
endif()

function(strevane_add_test name)
    cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest)
    strevane_module_headers(${name} PRIVATE)
    if(ARG_QT)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/qt_test_main.cpp)
        target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Test runtime_testing)
        # A static Qt links only the default platform plugin (windows).
        get_target_property(qt_type Qt6::Core TYPE)
        if(qt_type STREQUAL "STATIC_LIBRARY")
            qt_import_plugins(${name} INCLUDE Qt6::QOffscreenIntegrationPlugin)
        endif()
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${name} PRIVATE
        STREVANE_TESTDATA="${STREVANE_HOST_ROOT}${CMAKE_CURRENT_SOURCE_DIR}/testdata")
    set(properties ${STREVANE_TEST_FIXTURES} ${ARG_PROPERTIES})
    if(properties)
        set(properties PROPERTIES ${properties})
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT ${STREVANE_DISCOVERY_TIMEOUT}
        ${properties})
endfunction()
