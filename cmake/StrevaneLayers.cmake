# The layers, held by the build: a target sees the headers of its own
# sources and those of the targets it links, never a module above it, nor a
# module's test helpers unless it links the test-only target that holds them.
#
# strevane_module_headers(TARGET <PUBLIC|PRIVATE|INTERFACE>) gives TARGET an
# include root of its own, <build>/include/<target>/, that holds a link
# <module>/<name>.h to each header among TARGET's sources (made once the
# folder's CMakeLists.txt has been read, so sources added later count too).
# Headers are still named from the repository's root ("charfile/load.h"),
# but a root names only its own target's headers, so a header of a target
# that is not linked is not found.
#
# A relative include is looked up beside the file that makes it, before any
# root, so the build alone cannot refuse one that climbs out of its module:
# cmake/check_includes.sh does, and CI runs it on every file.
function(strevane_module_headers target scope)
    get_filename_component(module ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(root ${PROJECT_BINARY_DIR}/include/${target})
    target_include_directories(${target} ${scope} ${root})
    cmake_language(EVAL CODE "
        cmake_language(DEFER CALL strevane_link_headers [[${target}]] [[${root}/${module}]])")
endfunction()

# The links of strevane_module_headers, made afresh, so that a header taken
# out of a target's sources is gone from its root too.
function(strevane_link_headers target folder)
    get_target_property(sources ${target} SOURCES)
    file(REMOVE_RECURSE ${folder})
    file(MAKE_DIRECTORY ${folder})
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
            NORMALIZE OUTPUT_VARIABLE file)
        cmake_path(IS_PREFIX CMAKE_CURRENT_SOURCE_DIR ${file} NORMALIZE in_module)
        if(NOT source MATCHES "\\.h$" OR NOT in_module)
            continue()
        endif()
        cmake_path(RELATIVE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
            OUTPUT_VARIABLE name)
        cmake_path(GET name PARENT_PATH parent)
        file(MAKE_DIRECTORY ${folder}/${parent})
        file(CREATE_LINK ${file} ${folder}/${name} SYMBOLIC)
    endforeach()
endfunction()

# strevane_add_layer_tests(): each case compiles one file that includes one
# header, with the usage requirements of one library (target
# layer_probe_<case>, left out of the build), and expects it to compile or
# to find no such header; or, for a relative include, expects
# cmake/check_includes.sh to refuse it. Layers.every_include runs that
# check on every C++ file of the repository.
function(strevane_add_layer_tests)
    set(cases
        # case              library           header                expect
        "runtime_own        runtime_core      runtime/error.h       compiles"
        "runtime_linesel    runtime_core      linesel/get_lines.h   missing"
        "runtime_helpers    runtime           runtime/test_support.h missing"
        "linesel_runtime    linesel           runtime/error.h       compiles"
        "linesel_desktop    linesel           desktop/reg.h         missing"
        "linesel_charfile   linesel           charfile/load.h       missing"
        "desktop_runtime    desktop           runtime/text.h        compiles"
        "desktop_linesel    desktop           linesel/get_lines.h   missing"
        "desktop_climbs     desktop           ../charfile/layout.h  refused"
        "desktop_helpers    desktop           desktop/test_prefix.h missing"
        "charfile_linesel   charfile          linesel/get_lines.h   compiles"
        "charfile_helpers   charfile_testing  charfile/test_files.h compiles"
        "charfile_no_helpers charfile         charfile/test_files.h missing"
        "charfile_window    charfile          window/form1.h        missing"
        "charfile_climbs    charfile          ../../window/form1.h  refused"
        "window_generated   window            window/version.h      compiles"
        "window_charfile    window            charfile/load.h       compiles"
        "window_helpers     window            window/test_toolkit.h missing"
        "window_helpers_linked window_testing window/test_toolkit.h compiles")
    set(probes ${PROJECT_BINARY_DIR}/layer_probes)
    set(check sh ${PROJECT_SOURCE_DIR}/cmake/check_includes.sh)
    foreach(line IN LISTS cases)
        string(REGEX REPLACE " +" ";" fields "${line}")
        list(GET fields 0 name)
        list(GET fields 1 library)
        list(GET fields 2 header)
        list(GET fields 3 expect)
        # Each probe in a folder named as the library's module, as a file
        # of that module would be.
        get_target_property(module_folder ${library} SOURCE_DIR)
        get_filename_component(module ${module_folder} NAME)
        set(probe ${probes}/${module}/${name}.cpp)
        file(CONFIGURE OUTPUT ${probe} CONTENT "#include \"${header}\"\n")
        if(expect STREQUAL "refused")
            add_test(NAME Layers.${name} COMMAND ${check} ${probe})
            string(REPLACE "." "\\." pattern "${header}")
            set_tests_properties(Layers.${name} PROPERTIES PASS_REGULAR_EXPRESSION
                "${name}\\.cpp:1: #include \"${pattern}\" climbs out")
            continue()
        endif()
        add_library(layer_probe_${name} OBJECT EXCLUDE_FROM_ALL ${probe})
        target_link_libraries(layer_probe_${name} PRIVATE ${library})
        set_target_properties(layer_probe_${name} PROPERTIES AUTOMOC OFF)
        add_test(NAME Layers.${name}
            COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target layer_probe_${name})
        # One build of this tree at a time.
        set_tests_properties(Layers.${name} PROPERTIES RESOURCE_LOCK build_tree TIMEOUT 120)
        if(expect STREQUAL "missing")
            string(REPLACE "." "\\." pattern "${header}")
            # GCC's words, then clang's.
            set_tests_properties(Layers.${name} PROPERTIES PASS_REGULAR_EXPRESSION
                "${pattern}: No such file or directory;'${pattern}' file not found")
        endif()
    endforeach()
    add_test(NAME Layers.every_include COMMAND ${check} --all)
endfunction()
