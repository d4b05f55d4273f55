# Install rules and a quick Debian package from a build folder (cpack -G
# DEB), made from the Debian source package's own metadata (debian/).
include(GNUInstallDirs)

install(TARGETS laavasuihku RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Installed into /usr, as the Debian package is, the program follows Debian's
# layout and lives in /usr/games; anywhere else it stays in bin/.
install(CODE "
  set(LAAVA_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/laavasuihku\")
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(LAAVA_EXEC /usr/games/laavasuihku)
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}/usr/games\")
    file(RENAME \"\$ENV{DESTDIR}/usr/${CMAKE_INSTALL_BINDIR}/laavasuihku\" \"\$ENV{DESTDIR}\${LAAVA_EXEC}\")
    file(GLOB left \"\$ENV{DESTDIR}/usr/${CMAKE_INSTALL_BINDIR}/*\")
    if(NOT left AND NOT \"\$ENV{DESTDIR}\" STREQUAL \"\")
      file(REMOVE_RECURSE \"\$ENV{DESTDIR}/usr/${CMAKE_INSTALL_BINDIR}\")  # only the package's own empty folder
    endif()
  endif()
")
install(FILES ${CMAKE_BINARY_DIR}/tausta.bmp DESTINATION ${CMAKE_INSTALL_DATADIR}/laavasuihku)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/laavasuihku.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Software centres show raster icons; they are rendered from the SVG where
# rsvg-convert (librsvg2-bin) is at hand, so a build of the program alone needs it not.
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(icons)
  foreach(size 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/laavasuihku.png)
    add_custom_command(OUTPUT ${png}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
                       COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CMAKE_CURRENT_LIST_DIR}/laavasuihku.svg
                       DEPENDS ${CMAKE_CURRENT_LIST_DIR}/laavasuihku.svg)
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    list(APPEND icons ${png})
  endforeach()
  add_custom_target(icons ALL DEPENDS ${icons})
else()
  message(STATUS "rsvg-convert not found: only the scalable icon is installed")
endif()

# The id a software centre knows the program by: the desktop entry and the
# AppStream metadata are named after it.
set(app_id io.github.laavasuihku.laavasuihku)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/laavasuihku.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo RENAME ${app_id}.metainfo.xml)

# The desktop entry starts the program in the folder of its picture, wherever
# this install puts it; so it is written at install time, when the prefix is known.
set(desktop_in ${CMAKE_CURRENT_LIST_DIR}/laavasuihku.desktop.in)
set(desktop_out ${CMAKE_BINARY_DIR}/packaging/${app_id}.desktop)
install(CODE "
  set(LAAVA_PICTURE_DIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/laavasuihku\")
  configure_file(\"${desktop_in}\" \"${desktop_out}\" @ONLY)
")
install(FILES ${desktop_out} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The manual page and the changelog, compressed as Debian does. The
# changelog and the copyright are the Debian source package's (debian/), so
# the two packages cannot tell different stories.
set(debian_dir ${CMAKE_CURRENT_LIST_DIR}/../debian)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/laavasuihku.6.gz
                   COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/laavasuihku.6 > ${CMAKE_BINARY_DIR}/packaging/laavasuihku.6.gz
                   DEPENDS ${CMAKE_CURRENT_LIST_DIR}/laavasuihku.6)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
                   COMMAND gzip -9nc ${debian_dir}/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
                   DEPENDS ${debian_dir}/changelog)
add_custom_target(docs ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/laavasuihku.6.gz
                                   ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/laavasuihku.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${debian_dir}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/laavasuihku)
# The same lintian overrides as the source package's, where lintian looks in a .deb.
install(FILES ${debian_dir}/laavasuihku.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME laavasuihku)

# The package's version, maintainer, section and description, read from the
# same files.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${debian_dir}/changelog ${debian_dir}/control)
file(STRINGS ${debian_dir}/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^laavasuihku \\(([^)-]+)-([^)]+)\\)")
  message(FATAL_ERROR "debian/changelog: no version in its first line: ${newest}")
endif()
set(CPACK_DEBIAN_PACKAGE_VERSION ${CMAKE_MATCH_1})
if(NOT CPACK_DEBIAN_PACKAGE_VERSION VERSION_EQUAL PROJECT_VERSION)
  message(FATAL_ERROR "debian/changelog's version ${CPACK_DEBIAN_PACKAGE_VERSION} is not the project's ${PROJECT_VERSION}")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})
file(READ ${debian_dir}/control control)
function(control_field name out)
  if(NOT control MATCHES "\n${name}: ([^\n]*)")
    message(FATAL_ERROR "debian/control has no ${name}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
control_field(Maintainer CPACK_PACKAGE_CONTACT)
control_field(Section CPACK_DEBIAN_PACKAGE_SECTION)
control_field(Priority CPACK_DEBIAN_PACKAGE_PRIORITY)
control_field(Description CPACK_PACKAGE_DESCRIPTION_SUMMARY)
# The description's body: its lines without their leading space, " ." an empty line.
string(REGEX MATCH "\nDescription: [^\n]*\n(( [^\n]*\n?)*)" body "${control}")
string(REGEX REPLACE "(^|\n) \\.(\n|$)" "\\1\\2" body "${CMAKE_MATCH_1}")
string(REGEX REPLACE "(^|\n) " "\\1" body "${body}")
string(STRIP "${body}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME laavasuihku)
set(CPACK_PACKAGE_VENDOR "The Laavasuihku developers")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
