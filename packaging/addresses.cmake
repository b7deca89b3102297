# Who built the package and where faults are reported, as the package says
# them; see packaging/CMakeLists.txt.

# strevane_builder(<variable>)
#
# Whoever builds the package, "Name <address>", as Debian's own tools (dch)
# take it: the name from DEBFULLNAME, else from a "Name <address>" in DEBEMAIL
# or, without DEBEMAIL, in EMAIL, else the user's full name in the password
# database (up to its first comma), else the login; the address from
# DEBEMAIL, else EMAIL, else the login at the machine's mail name (the first
# line of STREVANE_MAILNAME, /etc/mailname unless set, else the full host
# name).
function(strevane_builder variable)
    string(STRIP "$ENV{DEBFULLNAME}" name)
    string(STRIP "$ENV{DEBEMAIL}" address)
    if(address STREQUAL "")
        string(STRIP "$ENV{EMAIL}" address)
    endif()
    if(address MATCHES "^(.*[^ \t])[ \t]*<([^>]+)>$")
        if(name STREQUAL "")
            set(name "${CMAKE_MATCH_1}")
        endif()
        set(address "${CMAKE_MATCH_2}")
    endif()
    execute_process(COMMAND id -un OUTPUT_VARIABLE login OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(name STREQUAL "")
        execute_process(COMMAND getent passwd ${login}
            OUTPUT_VARIABLE entry OUTPUT_STRIP_TRAILING_WHITESPACE)
        # login:password:uid:gid:full name,room,phone,...:home:shell
        if(entry MATCHES "^[^:]*:[^:]*:[^:]*:[^:]*:([^:,]*)")
            string(STRIP "${CMAKE_MATCH_1}" name)
        endif()
        if(name STREQUAL "")
            set(name "${login}")
        endif()
    endif()
    if(address STREQUAL "")
        if(NOT DEFINED STREVANE_MAILNAME)
            set(STREVANE_MAILNAME /etc/mailname)
        endif()
        set(host "")
        if(EXISTS ${STREVANE_MAILNAME})
            file(STRINGS ${STREVANE_MAILNAME} host LIMIT_COUNT 1)
            string(STRIP "${host}" host)
        endif()
        if(host STREQUAL "")
            execute_process(COMMAND hostname --fqdn
                OUTPUT_VARIABLE host OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        endif()
        set(address "${login}@${host}")
    endif()
    set(${variable} "${name} <${address}>" PARENT_SCOPE)
endfunction()

# strevane_man_page(OUTPUT TEMPLATE BUG_TRACKER)
#
# Writes the manual page from its template, with STREVANE_RELEASE from the
# caller. Its REPORTING BUGS section names the bug tracker, and is left out
# when none is set, rather than a placeholder shipped.
function(strevane_man_page output template bug_tracker)
    set(STREVANE_MAN_REPORTING_BUGS "")
    if(NOT bug_tracker STREQUAL "")
        string(REPLACE "\\" "\\e" bug_tracker "${bug_tracker}")
        string(CONCAT STREVANE_MAN_REPORTING_BUGS
            ".SH REPORTING BUGS\n"
            "Report a fault, with the file it happened with where you can, at\n"
            ".UR ${bug_tracker}\n"
            ".UE .\n")
    endif()
    configure_file(${template} ${output} @ONLY)
endfunction()
