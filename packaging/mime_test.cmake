# cmake -D BUILD=<build folder> -D SCRATCH=<folder> -D CHARACTER=<.mpc> -D TESTDATA=<folder>
#     -P mime_test.cmake
#
# Installs the build into a scratch folder, builds the MIME database there and
# asks GIO, with that folder searched before the system's /usr/share, what
# type each file is: character files by their first line, Musepack audio by
# its stream header, whatever their name.
cmake_minimum_required(VERSION 3.25)
foreach(tool update-mime-database gio)
    find_program(path_${tool} ${tool} NO_CACHE)
    if(NOT path_${tool})
        message("SKIPPED: ${tool} is not installed")
        return()
    endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${SCRATCH}/usr
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(share ${SCRATCH}/usr/share)
set(search XDG_DATA_HOME=${SCRATCH}/home XDG_DATA_DIRS=${share}:/usr/share)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${search}
    ${path_update-mime-database} ${share}/mime COMMAND_ERROR_IS_FATAL ANY)

set(files ${SCRATCH}/files)
file(MAKE_DIRECTORY ${files})
file(COPY_FILE ${CHARACTER} ${files}/kyle.mpc)
file(COPY_FILE ${CHARACTER} ${files}/KYLE.MPC)
file(COPY_FILE ${CHARACTER} ${files}/kyle)
file(COPY_FILE ${TESTDATA}/sv8.mpc ${files}/song.mpc)
file(COPY_FILE ${TESTDATA}/sv7.mpc ${files}/old-song.mpc)

set(cases
    kyle.mpc application/x-jk-mpc
    KYLE.MPC application/x-jk-mpc
    kyle application/x-jk-mpc
    song.mpc audio/x-musepack
    old-song.mpc audio/x-musepack)
set(failures "")
while(cases)
    list(POP_FRONT cases name expected)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${search}
        ${path_gio} info -a standard::content-type ${files}/${name}
        OUTPUT_VARIABLE info COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCH "standard::content-type: ([^\n]*)" found "${info}")
    message("${name}: ${CMAKE_MATCH_1}")
    if(NOT CMAKE_MATCH_1 STREQUAL expected)
        string(APPEND failures "${name} is ${CMAKE_MATCH_1}, expected ${expected}\n")
    endif()
endwhile()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
