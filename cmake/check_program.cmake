# cmake -D CASE=<file> -P check_program.cmake: runs the program of a case
# written by strevane_add_program_test and checks what it did.
cmake_minimum_required(VERSION 3.25)
include(${CASE})

list(POP_FRONT COMMAND program)
if(NOT IS_ABSOLUTE "${program}")
    find_program(found "${program}" NO_CACHE)
    if(NOT found)
        message("SKIPPED: ${program} is not installed")
        return()
    endif()
    set(program "${found}")
endif()

execute_process(COMMAND "${program}" ${COMMAND}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 50)
list(JOIN COMMAND " " arguments)
message("${program} ${arguments}\n-- exit: ${status}\n-- stdout:\n${out}\n-- stderr:\n${err}")

set(failures "")
if(NOT status STREQUAL EXIT)
    string(APPEND failures "exit status ${status}, expected ${EXIT}\n")
endif()
if(DEFINED STDOUT AND NOT out MATCHES "${STDOUT}")
    string(APPEND failures "standard output does not match: ${STDOUT}\n")
endif()
if(DEFINED STDERR AND NOT err MATCHES "${STDERR}")
    string(APPEND failures "standard error does not match: ${STDERR}\n")
endif()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
