# strevane_add_test(NAME SOURCES ... LIBS ... [QT])
#
# Adds a GoogleTest program and registers each of its tests with CTest. QT
# tests get a main() that makes a QApplication first, on Qt's offscreen
# platform, so no display is needed. A test finds its files through the
# STREVANE_TESTDATA macro: the testdata/ folder beside it.
include(GoogleTest)

function(strevane_add_test name)
    cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest)
    if(ARG_QT)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/qt_test_main.cpp)
        target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Test)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${name} PRIVATE
        STREVANE_TESTDATA="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()
