# The hardening Debian builds its programs with (dpkg-buildflags with
# hardening=+all): position-independent executables, stack protection,
# checked string and memory functions, and a read-only relocation table that
# is bound at start. Only where glibc and an ELF linker are the target.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
        # glibc checks only what the optimiser sees, and warns without it.
        $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
