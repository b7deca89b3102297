# cmake -D BUILD=<build folder> -D SCRATCH=<folder> -D CHARACTER=<.mpc> -D TESTDATA=<folder>
#     -P mime_test.cmake
#
# Installs the build into a scratch folder and asks what type each file is:
# GIO (the big desktops), and xdg-mime with no desktop set, once through
# File::MimeInfo and once without it (then it asks `file`). Character files
# go by their first line and Musepack audio by its stream header, whatever
# their name. Two layouts: the package's, one database built from the
# system's MIME packages and ours, and `cmake --install`'s, a database of our
# own searched before the system's.
cmake_minimum_required(VERSION 3.25)
foreach(tool update-mime-database gio xdg-mime env)
    find_program(path_${tool} ${tool} NO_CACHE)
    if(NOT path_${tool})
        message("SKIPPED: ${tool} is not installed")
        return()
    endif()
endforeach()
execute_process(COMMAND perl -MFile::MimeInfo -e1 RESULT_VARIABLE no_file_mimeinfo
    OUTPUT_QUIET ERROR_QUIET)

file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${SCRATCH}/usr
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(share ${SCRATCH}/usr/share)
set(merged ${SCRATCH}/merged)
file(GLOB system_packages /usr/share/mime/packages/*.xml)
file(COPY ${system_packages} ${share}/mime/packages/strevane.xml
    DESTINATION ${merged}/mime/packages)
set(home ${SCRATCH}/home)
set(private HOME=${home} XDG_DATA_HOME=${home}/.local/share XDG_CONFIG_HOME=${home}/.config
    XDG_CACHE_HOME=${home}/.cache XDG_CONFIG_DIRS=${SCRATCH}/etc/xdg LC_ALL=C.UTF-8)
foreach(database ${share}/mime ${merged}/mime)
    execute_process(COMMAND ${path_env} -i PATH=/usr/bin:/bin ${private}
        ${path_update-mime-database} ${database} OUTPUT_QUIET ERROR_QUIET
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(layouts package ${merged} install ${share}:/usr/share)

# xdg-mime uses File::MimeInfo's `mimetype` when it answers; one that is not
# there makes it ask `file`.
set(without ${SCRATCH}/without-file-mimeinfo)
file(WRITE ${without}/mimetype "#!/bin/sh\nexit 127\n")
file(CHMOD ${without}/mimetype PERMISSIONS OWNER_READ OWNER_EXECUTE)

set(files ${SCRATCH}/files)
file(MAKE_DIRECTORY ${files})
file(READ ${CHARACTER} character)
string(REGEX REPLACE "^version 1" "VERSION 1" capitals "${character}")
string(REGEX REPLACE "^version 1" "Version 1.5" mixed "${character}")
string(REGEX REPLACE "^version 1" "version 2" version_2 "${character}")
file(COPY_FILE ${CHARACTER} ${files}/kyle.mpc)
file(COPY_FILE ${CHARACTER} ${files}/KYLE.MPC)
file(COPY_FILE ${CHARACTER} ${files}/kyle)
file(WRITE ${files}/capitals.mpc "${capitals}")
file(WRITE ${files}/mixed "${mixed}")
file(WRITE ${files}/version-2.mpc "${version_2}")
file(COPY_FILE ${TESTDATA}/sv8.mpc ${files}/song.mpc)
file(COPY_FILE ${TESTDATA}/sv7.mpc ${files}/old-song.mpc)

# name, then the type from GIO, from File::MimeInfo and from `file`. `file`
# knows no installed type: a character file is text to it. A .mpc that the
# editor would refuse is not claimed; by its name it is Musepack, as it was
# before Strevane was installed.
set(character application/x-jk-mpc application/x-jk-mpc text/plain)
set(musepack audio/x-musepack audio/x-musepack audio/x-musepack)
set(cases
    kyle.mpc ${character}
    KYLE.MPC ${character}
    kyle ${character}
    capitals.mpc ${character}
    mixed ${character}
    song.mpc ${musepack}
    old-song.mpc ${musepack}
    version-2.mpc audio/x-musepack audio/x-musepack text/plain)
set(failures "")
while(layouts)
    list(POP_FRONT layouts layout dirs)
    set(search ${path_env} -i ${private} XDG_DATA_DIRS=${dirs})
    set(rest ${cases})
    while(rest)
        list(POP_FRONT rest name gio file_mimeinfo file)
        set(file_path ${files}/${name})
        execute_process(COMMAND ${search} PATH=/usr/bin:/bin
            ${path_gio} info -a standard::content-type ${file_path}
            OUTPUT_VARIABLE info COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX MATCH "standard::content-type: ([^\n]*)" found "${info}")
        set(got_gio "${CMAKE_MATCH_1}")
        execute_process(COMMAND ${search} PATH=${without}:/usr/bin:/bin
            ${path_xdg-mime} query filetype ${file_path}
            OUTPUT_VARIABLE got_file OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        set(checks gio file)
        set(got_file_mimeinfo "(not installed)")
        if(NOT no_file_mimeinfo)
            execute_process(COMMAND ${search} PATH=/usr/bin:/bin
                ${path_xdg-mime} query filetype ${file_path}
                OUTPUT_VARIABLE got_file_mimeinfo OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
            list(APPEND checks file_mimeinfo)
        endif()
        message("${layout} ${name}: gio ${got_gio}, xdg-mime ${got_file_mimeinfo}, "
            "without File::MimeInfo ${got_file}")
        foreach(check IN LISTS checks)
            if(NOT got_${check} STREQUAL ${check})
                string(APPEND failures
                    "${layout} ${name}: ${check} says ${got_${check}}, expected ${${check}}\n")
            endif()
        endforeach()
    endwhile()
endwhile()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
if(no_file_mimeinfo)
    message("SKIPPED: File::MimeInfo (libfile-mimeinfo-perl) is not installed")
endif()
