# lumidex_add_test(NAME SOURCES... LIBS... [GUI] [TIMEOUT seconds] [LABELS ...])
# Registers one GoogleTest executable as one CTest test. GUI tests run on the offscreen Qt
# platform so they need no display.
find_package(GTest REQUIRED)

function(lumidex_add_test name)
    cmake_parse_arguments(TEST "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT TEST_TIMEOUT)
        set(TEST_TIMEOUT 300)
    endif()
    add_executable(${name} ${TEST_SOURCES})
    target_link_libraries(${name} PRIVATE lumidex_options GTest::gtest GTest::gtest_main ${TEST_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    # The program's work and settings folders of a test that sets none of its own stay in the
    # build folder, never in the home folder of whoever runs the tests.
    set(environment "LUMIDEX_BIN_DIR=${CMAKE_BINARY_DIR}/bin" "TZ=UTC0"
                    "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/tests/home/cache"
                    "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/tests/home/config")
    if(TEST_GUI)
        list(APPEND environment "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${TEST_TIMEOUT} LABELS "${TEST_LABELS}"
                                            ENVIRONMENT "${environment}")
endfunction()
