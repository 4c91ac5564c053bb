# The Debian package, made by `make package` (cpack -G DEB) from the install rules of
# LumidexInstall.cmake: build/package/lumidex_<version>_amd64.deb. Its library dependencies come
# from dpkg-shlibdeps; only what the programs load or start at run time without linking to it
# is named here, as recommendations.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumidex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Lumidex developers")
set(CPACK_PACKAGE_CONTACT "The Lumidex developers <lumidex@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "recover messages, contacts, photos and more from iPhone backups")
# CPack puts the summary in the first line of the control file's Description field.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Lumidex gets a person's own data back out of their iPhone. It finds the backups
that the sync software left on the computer, or makes one of a phone connected
over USB, reads encrypted backups with their password, and recovers photos,
videos, messages with their attachments, contacts, call history, notes and
WhatsApp chats into a folder of the user's choice, including records deleted
from the phone's databases. Reading a backup never changes it.
.
The package holds the desktop program lumidex and the command-line program
lumidex-cli for scripts.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# usbmuxd talks to a phone over USB, xdg-utils opens the user guide and recovered folders,
# Qt's image format plugins preview WebP and TIFF pictures, and the Liberation fonts stand in
# for the font families the window's layouts name.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "usbmuxd, xdg-utils, qt6-image-formats-plugins, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
