# Fails when a C++ file of the project differs from what clang-format makes of it.
# Run as a test: cmake -DSOURCE_DIR=... -DCLANG_FORMAT=... -P CheckFormat.cmake
cmake_minimum_required(VERSION 3.25)
set(folders platform sqlitepages records media store device export toolkit app cli tools tests bench)
set(sources "")
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
    list(APPEND sources ${found})
endforeach()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${sources}
                WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status ERROR_VARIABLE complaints)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "clang-format would change these files (run `make format`):\n${complaints}")
endif()
