# Fails when the repository's top folder holds anything but the project's own files and folders
# and the build folders: fuzzer artifacts, core files, packages, test outputs and the like
# belong in a build folder, where `make clean` takes them and git never sees them.
# Run as a test: cmake -DSOURCE_DIR=... -P CheckRepositoryRoot.cmake
cmake_minimum_required(VERSION 3.25)
set(allowed_entries
    .git .gitignore .clang-format .clang-tidy .editorconfig .ci
    CMakeLists.txt Makefile README.md LICENSE
    Languages app bench cli cmake completion device docs export help media packaging platform records scripts
    skin sqlitepages store template tests toolkit tools)
# The build folders of the Makefile (build, build-sanitize, build-tsan, build-fuzz) and any
# other "build-*" a developer configures by hand; .gitignore keeps them out of git.
set(build_folder_pattern "^build(-[A-Za-z0-9_.-]+)?$")

file(GLOB entries LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*" "${SOURCE_DIR}/.*")
set(strays "")
foreach(entry IN LISTS entries)
    if(entry IN_LIST allowed_entries)
        continue()
    endif()
    if(entry MATCHES "${build_folder_pattern}" AND IS_DIRECTORY "${SOURCE_DIR}/${entry}")
        continue()
    endif()
    string(APPEND strays "  ${entry}\n")
endforeach()
if(strays)
    message(FATAL_ERROR "Unexpected entries in the repository's top folder (generated files belong in a "
                        "build folder; a new part of the project is added to cmake/CheckRepositoryRoot.cmake):\n"
                        "${strays}")
endif()
