# What `cmake --install` puts where, as a Linux desktop program expects it: the
# program, its menu entry, icon, file types and their icons, AppStream data,
# manual page, bash, zsh and fish completions, and the package's README,
# examples, copyright and change log. The Debian
# package (cmake/Packaging.cmake) is made from the same rules.
include(GNUInstallDirs)

set(LEDGERLIFT_APP_ID io.github.ledgerlift.Ledgerlift)
set(_ll_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(_ll_icons ${PROJECT_SOURCE_DIR}/resources/icons)
set(_ll_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/ledgerlift)

if(TARGET ledgerlift)
  install(TARGETS ledgerlift RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${_ll_packaging}/${LEDGERLIFT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_ll_packaging}/${LEDGERLIFT_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_ll_packaging}/${LEDGERLIFT_APP_ID}.mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${LEDGERLIFT_APP_ID}.xml)
install(FILES ${_ll_packaging}/ledgerlift.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ledgerlift)
install(FILES ${_ll_packaging}/ledgerlift.zsh-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions RENAME _ledgerlift)
install(FILES ${_ll_packaging}/ledgerlift.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

install(FILES ${_ll_icons}/${LEDGERLIFT_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The statement types' icon, under each type's own icon name.
foreach(type application-x-ofx application-vnd.intu.qfx application-vnd.intu.qbo application-x-ofx-aso
    application-x-qmtf)
  install(FILES ${_ll_icons}/ledgerlift-statement.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes RENAME ${type}.svg)
endforeach()
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${_ll_icons}/ledgerlift-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${LEDGERLIFT_APP_ID}.png)
endforeach()

# Manual pages and change logs are installed compressed, without a time stamp in
# the gzip header so that two builds give the same bytes.
find_program(LEDGERLIFT_GZIP gzip REQUIRED)
set(_ll_compressed)
function(_ll_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${LEDGERLIFT_GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
  set(_ll_compressed ${_ll_compressed} ${output} PARENT_SCOPE)
endfunction()

_ll_gzip(${_ll_packaging}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${_ll_packaging}/copyright ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${_ll_docdir})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${_ll_docdir}/examples)

# The manual page is written alongside the program; a tree without it yet still
# installs, and CMake looks again when the file appears.
file(GLOB _ll_manual CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/ledgerlift.1)
if(_ll_manual)
  _ll_gzip(${_ll_manual} ${CMAKE_BINARY_DIR}/packaging/ledgerlift.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/ledgerlift.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
add_custom_target(ledgerlift_data ALL DEPENDS ${_ll_compressed})
if(TARGET ledgerlift)
  add_dependencies(ledgerlift ledgerlift_data)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/install ${CMAKE_BINARY_DIR}/tests/install)
endif()
