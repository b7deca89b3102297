# strevane_metainfo(OUTPUT TEMPLATE WEB_PAGE SCREENSHOT BUG_TRACKER)
#
# Writes the AppStream metainfo from its template, with STREVANE_APPSTREAM_ID
# and STREVANE_RELEASE from the caller. The web page becomes the homepage,
# the screenshot's address the default screenshot, the bug tracker's its
# address; each whose address is empty is left out, rather than a
# placeholder shipped.
function(strevane_metainfo output template web_page screenshot bug_tracker)
    set(STREVANE_METAINFO_URLS "")
    foreach(type homepage bugtracker)
        set(address "${web_page}")
        if(type STREQUAL "bugtracker")
            set(address "${bug_tracker}")
        endif()
        if(NOT address STREQUAL "")
            strevane_xml_text(address "${address}")
            string(APPEND STREVANE_METAINFO_URLS "\n  <url type=\"${type}\">${address}</url>")
        endif()
    endforeach()
    set(STREVANE_METAINFO_SCREENSHOTS "")
    if(NOT screenshot STREQUAL "")
        strevane_xml_text(screenshot "${screenshot}")
        string(CONCAT STREVANE_METAINFO_SCREENSHOTS
            "\n  <screenshots>"
            "\n    <screenshot type=\"default\">"
            "\n      <caption>A character's force powers on their sliders</caption>"
            "\n      <image type=\"source\">${screenshot}</image>"
            "\n    </screenshot>"
            "\n  </screenshots>")
    endif()
    configure_file(${template} ${output} @ONLY)
endfunction()

# text as XML character data.
function(strevane_xml_text variable text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()
