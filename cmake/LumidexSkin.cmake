# The skin package: a zip archive made at build time from folders of layouts and images, and
# compiled into an executable as the Qt resource ":/ZIPRES/101".
#
# lumidex_add_skin_package(NAME OUTPUT zip FOLDERS dir[=prefix]... DEPENDS targets-or-files...)
#   makes the custom target NAME that writes the zip with skinpack; the files of each folder go
#   in below its prefix.
# lumidex_embed_skin(TARGET ZIP zip PACKAGE name)
#   compiles that zip into TARGET.
function(lumidex_add_skin_package name)
    cmake_parse_arguments(SKIN "" "OUTPUT" "FOLDERS;DEPENDS" ${ARGN})
    set(inputs "")
    foreach(argument IN LISTS SKIN_FOLDERS)
        string(REGEX REPLACE "=.*$" "" folder "${argument}")
        if(EXISTS "${folder}")
            file(GLOB_RECURSE found CONFIGURE_DEPENDS "${folder}/*")
            list(APPEND inputs ${found})
        endif()
    endforeach()
    add_custom_command(OUTPUT ${SKIN_OUTPUT}
                       COMMAND skinpack ${SKIN_OUTPUT} ${SKIN_FOLDERS}
                       DEPENDS skinpack ${inputs} ${SKIN_DEPENDS}
                       COMMENT "Packing ${name}"
                       VERBATIM)
    add_custom_target(${name} DEPENDS ${SKIN_OUTPUT})
endfunction()

function(lumidex_embed_skin)
    cmake_parse_arguments(EMBED "" "TARGET;ZIP;PACKAGE" "" ${ARGN})
    set_source_files_properties(${EMBED_ZIP} PROPERTIES GENERATED TRUE QT_RESOURCE_ALIAS "101")
    qt_add_resources(${EMBED_TARGET} "${EMBED_TARGET}_skin" PREFIX "/ZIPRES" FILES ${EMBED_ZIP})
    add_dependencies(${EMBED_TARGET} ${EMBED_PACKAGE})
endfunction()
