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

# A home and runtime folder of the run's own, beside the case: the program
# touches nothing of the user's, and Qt makes no runtime folder of its own
# in the system's temporary folder.
set(scratch "${CASE}.home")
file(REMOVE_RECURSE "${scratch}")
file(MAKE_DIRECTORY "${scratch}/runtime")
file(CHMOD "${scratch}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{HOME} "${scratch}")
set(ENV{XDG_CONFIG_HOME} "${scratch}/.config")
set(ENV{XDG_DATA_HOME} "${scratch}/.local/share")
set(ENV{XDG_CACHE_HOME} "${scratch}/.cache")
set(ENV{XDG_STATE_HOME} "${scratch}/.local/state")
set(ENV{XDG_RUNTIME_DIR} "${scratch}/runtime")
execute_process(COMMAND "${program}" ${COMMAND}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 50)
file(REMOVE_RECURSE "${scratch}")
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
