# One INTERFACE target that carries the warnings, defines and sanitizer switches of every
# Lumidex module, so no module repeats them.
add_library(lumidex_options INTERFACE)
target_compile_options(lumidex_options INTERFACE -Wall -Wextra -Werror)
target_include_directories(lumidex_options INTERFACE ${PROJECT_SOURCE_DIR})

# Build-time tools (skinpack, skinart) get the warnings but no sanitizer: they only make files
# for the build, and a sanitizer report inside Qt would fail the build itself.
add_library(lumidex_tool_options INTERFACE)
target_compile_options(lumidex_tool_options INTERFACE -Wall -Wextra -Werror)

if((LUMIDEX_SANITIZE OR LUMIDEX_FUZZ) AND LUMIDEX_TSAN)
    message(FATAL_ERROR "AddressSanitizer and ThreadSanitizer cannot be combined; choose one")
endif()
if(LUMIDEX_TSAN)
    target_compile_options(lumidex_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(lumidex_options INTERFACE -fsanitize=thread)
endif()

if(LUMIDEX_SANITIZE OR LUMIDEX_FUZZ)
    set(LUMIDEX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                                -fno-omit-frame-pointer)
    target_compile_options(lumidex_options INTERFACE ${LUMIDEX_SANITIZER_FLAGS})
    target_link_options(lumidex_options INTERFACE ${LUMIDEX_SANITIZER_FLAGS})
endif()

# The hardening Debian builds its packages with: a stack protector, fortified C library calls
# (which need optimisation), control-flow protection and read-only relocations bound at start.
# The sanitizer builds leave it out: their own checks cover the same ground, and the fortified
# calls get in their way.
if(NOT LUMIDEX_SANITIZE AND NOT LUMIDEX_TSAN AND NOT LUMIDEX_FUZZ)
    target_compile_options(lumidex_options INTERFACE -fstack-protector-strong -fstack-clash-protection
                                                     -fcf-protection $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    target_link_options(lumidex_options INTERFACE -Wl,-z,relro -Wl,-z,now)
endif()

# The fuzzing build compiles every module with libFuzzer's coverage instrumentation, so that the
# fuzz targets see which branches of the parsers an input reached; only clang has libFuzzer.
if(LUMIDEX_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "LUMIDEX_FUZZ needs clang (configure with CC=clang-14 CXX=clang++-14)")
    endif()
    target_compile_options(lumidex_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# lumidex_add_module(NAME SOURCES... DEPENDS targets...): a static library of one module.
function(lumidex_add_module name)
    cmake_parse_arguments(MODULE "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(lumidex_${name} STATIC ${MODULE_SOURCES})
    target_link_libraries(lumidex_${name} PUBLIC lumidex_options ${MODULE_DEPENDS})
endfunction()
