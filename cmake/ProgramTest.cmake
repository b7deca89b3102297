# strevane_add_program_test(NAME COMMAND program args...
#     [EXIT code] [STDOUT regex] [STDERR regex] [INPUT_DIR dir] [ENVIRONMENT_MODIFICATION ...])
#
# Adds a CTest test that runs a program as a user would and checks its exit
# status (0 unless EXIT says otherwise) and, where given, that its standard
# output and error match the regular expressions ("^$" for nothing at all).
# The program may be a target's file ($<TARGET_FILE:...>) or a tool's name;
# a tool that is not installed makes the test skip, saying so.
set(STREVANE_CHECK_PROGRAM ${CMAKE_CURRENT_LIST_DIR}/check_program.cmake)

function(strevane_add_program_test name)
    cmake_parse_arguments(ARG "" "EXIT;STDOUT;STDERR" "COMMAND;ENVIRONMENT_MODIFICATION" ${ARGN})
    if(NOT DEFINED ARG_EXIT)
        set(ARG_EXIT 0)
    endif()
    # The case goes to a file so that no argument or pattern is quoted twice.
    set(content "set(COMMAND")
    foreach(word IN LISTS ARG_COMMAND)
        string(APPEND content " [==[${word}]==]")
    endforeach()
    string(APPEND content ")\nset(EXIT [==[${ARG_EXIT}]==])\n")
    foreach(stream STDOUT STDERR)
        if(DEFINED ARG_${stream})
            string(APPEND content "set(${stream} [==[${ARG_${stream}}]==])\n")
        endif()
    endforeach()
    set(case ${CMAKE_CURRENT_BINARY_DIR}/program_tests/${name}-$<CONFIG>.cmake)
    file(GENERATE OUTPUT ${case} CONTENT "${content}")
    add_test(NAME ${name}
        COMMAND ${CMAKE_COMMAND} -D CASE=${case} -P ${STREVANE_CHECK_PROGRAM})
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED: " TIMEOUT 60)
    if(ARG_ENVIRONMENT_MODIFICATION)
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT_MODIFICATION "${ARG_ENVIRONMENT_MODIFICATION}")
    endif()
endfunction()
