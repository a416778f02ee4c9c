# The Debian package, made by CPack from the install rules (cmake/Install.cmake):
#   cpack -G DEB --config build/CPackConfig.cmake
# scripts/package.sh configures a build for it, builds the program and checks
# the package. Included before the sources, so that the options below are set
# when the modules read them.

# A distribution build is what a distribution's package holds: that package
# manager updates it, so no downloaded version replaces the program in place,
# and it tells the maker nothing of its installation (no install notice).
# LEDGERLIFT_SELF_UPDATE=OFF is the older name of the same build.
option(LEDGERLIFT_DISTRIBUTION_BUILD "Build for a distribution's package: no install notice, no self-replacing updater" OFF)
option(LEDGERLIFT_SELF_UPDATE "Older name: OFF makes a distribution build" ON)
if(NOT LEDGERLIFT_SELF_UPDATE)
  set(LEDGERLIFT_DISTRIBUTION_BUILD ON)
endif()

# Installing needs the program and its data files, not the tests and benchmarks:
# `ninja install` and CPack build no more than the install rules name.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ledgerlift)
set(CPACK_PACKAGE_VENDOR Mirelda)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Mirelda <ledgerlift@mirelda.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter of bank statements to CSV, spreadsheets and PDF")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.mirelda.com/ledgerlift)
# The shared libraries the program links decide its dependencies; libcurl,
# loaded only when the program first makes a request, and Qt's translations of
# its own dialogs (loaded for the chosen language) are named here (the found
# ones are added to it).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opening a written file and web pages goes through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# No maintainer scripts: the menu, icon and file-type caches are refreshed by
# the triggers of desktop-file-utils, hicolor-icon-theme and shared-mime-info.
# CPack puts the summary above this text as the synopsis and indents the lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Ledgerlift reads downloaded bank, credit-card and brokerage statements
(OFX, QFX, QBO, OFC, ASO, QIF, QMTF) and shows their transactions as
checkable rows. The checked rows are written as CSV (plain, Mint or
three-column layout), XLS or XLSX workbooks, a printed or PDF report, or
clipboard text. The same conversion runs from the command line without a
display.")

include(CPack)
