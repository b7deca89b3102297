# cmake -D SOURCE=<packaging folder> -D SCRATCH=<folder> -P addresses_test.cmake
#
# The package's maintainer when none is set, taken from the builder in
# Debian's order, a case a line; and the manual page with a bug tracker and
# without one: REPORTING BUGS names it, or is left out, and man has nothing
# to say of either page.
cmake_minimum_required(VERSION 3.25)
include(${SOURCE}/addresses.cmake)
file(REMOVE_RECURSE ${SCRATCH})
file(WRITE ${SCRATCH}/mailname "mail.example.org\nsecond line\n")
execute_process(COMMAND id -un OUTPUT_VARIABLE login OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND hostname --fqdn OUTPUT_VARIABLE host OUTPUT_STRIP_TRAILING_WHITESPACE)

# DEBFULLNAME | DEBEMAIL | EMAIL | mail name file | the maintainer, where NAME
# stands for the user's name as the password database has it
set(cases
    "Ann Example|ann@example.org|Bob <bob@example.org>|mailname|Ann Example <ann@example.org>"
    "|Ann Example <ann@example.org>|Bob <bob@example.org>|mailname|Ann Example <ann@example.org>"
    "|ann@example.org|Bob <bob@example.org>|mailname|NAME <ann@example.org>"
    "||Bob Example <bob@example.org>|mailname|Bob Example <bob@example.org>"
    "Ann||Bob Example <bob@example.org>|mailname|Ann <bob@example.org>"
    "  ||bob@example.org|mailname|NAME <bob@example.org>"
    "Ann|||mailname|Ann <${login}@mail.example.org>"
    "Ann|||none|Ann <${login}@${host}>")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 full_name)
    list(GET fields 1 debian_address)
    list(GET fields 2 address)
    list(GET fields 3 mailname)
    list(GET fields 4 wanted)
    set(ENV{DEBFULLNAME} "${full_name}")
    set(ENV{DEBEMAIL} "${debian_address}")
    set(ENV{EMAIL} "${address}")
    set(STREVANE_MAILNAME ${SCRATCH}/${mailname})
    strevane_builder(maintainer)
    if(wanted MATCHES "^NAME (.*)$")
        # Whatever the password database holds: a name, no comma, no address.
        string(REPLACE "." "\\." rest "${CMAKE_MATCH_1}")
        set(wanted "^[^,<>]+ ${rest}$")
    else()
        string(REPLACE "." "\\." wanted "^${wanted}$")
    endif()
    if(NOT maintainer MATCHES "${wanted}")
        message(SEND_ERROR "${case}: the maintainer is \"${maintainer}\"")
    endif()
endforeach()

set(STREVANE_RELEASE 1.0.0)
find_program(man man NO_CACHE)
foreach(tracker "https://example.org/strevane/issues" "")
    string(MAKE_C_IDENTIFIER "strevane-${tracker}.1" name)
    set(page ${SCRATCH}/${name})
    strevane_man_page(${page} ${SOURCE}/strevane.1.in "${tracker}")
    file(READ ${page} source)
    string(REPLACE "." "\\." pattern "${tracker}")
    if(tracker STREQUAL "")
        if(source MATCHES "REPORTING BUGS|@")
            message(SEND_ERROR "without a tracker, the page says:\n${source}")
        endif()
    elseif(NOT source MATCHES "\n\\.SH REPORTING BUGS\n[^\n]*\n\\.UR ${pattern}\n\\.UE \\.\n\\.SH SEE ALSO\n")
        message(SEND_ERROR "with a tracker, the page says:\n${source}")
    endif()
    if(man)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANROFFSEQ= MANWIDTH=80
                ${man} --warnings -E UTF-8 -l -Tutf8 -Z ${page}
            RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE warnings)
        if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
            message(SEND_ERROR "man on the page with tracker \"${tracker}\": ${warnings}")
        endif()
    endif()
endforeach()
