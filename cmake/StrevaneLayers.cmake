# The layers, held by the build: a library sees its own module's headers and
# those of the libraries it links, never a module above it.
#
# strevane_module_headers(TARGET <PUBLIC|PRIVATE|INTERFACE>) gives TARGET the
# include root of its module, <build>/include/<module>/, that holds one
# link: <module>, to the module's folder. Headers are still named from the repository's
# root ("charfile/load.h"), but a module's root names no other module, so a
# header of a module that the library does not link is not found.
function(strevane_module_headers target scope)
    get_filename_component(module ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(root ${PROJECT_BINARY_DIR}/include/${module})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${module} SYMBOLIC)
    target_include_directories(${target} ${scope} ${root})
endfunction()

# strevane_add_layer_tests(): each case compiles one file that includes one
# header, with the usage requirements of one library (target
# layer_probe_<case>, left out of the build), and expects it to compile or
# to find no such header.
function(strevane_add_layer_tests)
    set(cases
        # case              library           header                expect
        "runtime_own        runtime_core      runtime/error.h       compiles"
        "runtime_linesel    runtime_core      linesel/get_lines.h   missing"
        "linesel_runtime    linesel           runtime/error.h       compiles"
        "linesel_desktop    linesel           desktop/reg.h         missing"
        "linesel_charfile   linesel           charfile/load.h       missing"
        "desktop_runtime    desktop           runtime/text.h        compiles"
        "desktop_linesel    desktop           linesel/get_lines.h   missing"
        "charfile_linesel   charfile          linesel/get_lines.h   compiles"
        "charfile_helpers   charfile_testing  charfile/test_files.h compiles"
        "charfile_window    charfile          window/form1.h        missing"
        "window_generated   window            window/version.h      compiles"
        "window_charfile    window            charfile/load.h       compiles")
    set(probes ${PROJECT_BINARY_DIR}/layer_probes)
    foreach(line IN LISTS cases)
        string(REGEX REPLACE " +" ";" fields "${line}")
        list(GET fields 0 name)
        list(GET fields 1 library)
        list(GET fields 2 header)
        list(GET fields 3 expect)
        file(CONFIGURE OUTPUT ${probes}/${name}.cpp CONTENT "#include \"${header}\"\n")
        add_library(layer_probe_${name} OBJECT EXCLUDE_FROM_ALL ${probes}/${name}.cpp)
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
endfunction()
