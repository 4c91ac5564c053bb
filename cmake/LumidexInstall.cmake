# Where `cmake --install` (and so the Debian package) puts Lumidex. The programs find their
# read-only data in ../share/lumidex and their private helpers in ../lib/lumidex relative to
# their own executable, so the tree works from any prefix, and unpacked into a scratch folder.
#   bin/lumidex, bin/lumidex-cli             the programs
#   lib/lumidex/tool, Player, Player1        the decryption program and the preview's players
#   share/lumidex/                           config.ini, Languages/, template/, help/
# plus the desktop entry, the AppStream metainfo, the icons, the manual pages, the bash completion
# of lumidex-cli and the licence.
# The skin needs no files: it is compiled into the program.
# `make package` builds first; the install step itself builds nothing, so that packaging an
# already built tree (as the package test does) never starts a build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(LUMIDEX_DATA_DIR share/lumidex)
set(LUMIDEX_HELPER_DIR lib/lumidex)
set(LUMIDEX_DOC_DIR share/doc/lumidex)
set(LUMIDEX_APP_ID org.lumidex.Lumidex)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS lumidex lumidex-cli RUNTIME DESTINATION bin)
install(TARGETS tool Player Player1 RUNTIME DESTINATION ${LUMIDEX_HELPER_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/Languages/config.ini DESTINATION ${LUMIDEX_DATA_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Languages/ DESTINATION ${LUMIDEX_DATA_DIR}/Languages
        FILES_MATCHING PATTERN "*.ini" PATTERN "config.ini" EXCLUDE)
list(TRANSFORM LUMIDEX_TEMPLATES PREPEND ${PROJECT_SOURCE_DIR}/template/ OUTPUT_VARIABLE template_files)
install(FILES ${template_files} DESTINATION ${LUMIDEX_DATA_DIR}/template)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/help/ DESTINATION ${LUMIDEX_DATA_DIR}/help
        FILES_MATCHING PATTERN "*.html" PATTERN "*.css")

install(FILES ${PROJECT_SOURCE_DIR}/completion/lumidex-cli.bash DESTINATION share/bash-completion/completions
        RENAME lumidex-cli)
install(FILES ${packaging}/${LUMIDEX_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${packaging}/${LUMIDEX_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# The icon, drawn by iconart as one SVG and a PNG for each size of the hicolor theme.
set(icon_sizes 16 22 24 32 48 64 128 256)
set(icon_files ${generated}/icons/lumidex.svg)
foreach(size IN LISTS icon_sizes)
    list(APPEND icon_files ${generated}/icons/lumidex-${size}.png)
    install(FILES ${generated}/icons/lumidex-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
            RENAME lumidex.png)
endforeach()
install(FILES ${generated}/icons/lumidex.svg DESTINATION share/icons/hicolor/scalable/apps)
add_custom_command(OUTPUT ${icon_files}
                   COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:iconart> ${generated}/icons
                   DEPENDS iconart
                   COMMENT "Drawing the program's icon"
                   VERBATIM)

# Debian wants the manual pages and the changelog compressed, without a time stamp in the
# gzip header so that two builds give the same package.
set(compressed_files "")
foreach(page lumidex.1 lumidex-cli.1 changelog)
    add_custom_command(OUTPUT ${generated}/${page}.gz
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
                       COMMAND gzip -9nc ${packaging}/${page} > ${generated}/${page}.gz
                       DEPENDS ${packaging}/${page}
                       VERBATIM)
    list(APPEND compressed_files ${generated}/${page}.gz)
endforeach()
install(FILES ${generated}/lumidex.1.gz ${generated}/lumidex-cli.1.gz DESTINATION share/man/man1)
install(FILES ${generated}/changelog.gz ${packaging}/copyright DESTINATION ${LUMIDEX_DOC_DIR})

add_custom_target(lumidex_install_files ALL DEPENDS ${icon_files} ${compressed_files})
