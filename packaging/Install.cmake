# What an installation holds, and the Debian package built from it (CPack's DEB
# generator; scripts/package). Included at the end of the top CMakeLists.txt.
#
#   /usr/bin                         the programs
#   /usr/share/applications          the menu entry            (org.galloran.Galloran.desktop)
#   /usr/share/metainfo              the AppStream description (org.galloran.Galloran.metainfo.xml)
#   /usr/share/icons/hicolor         the icon: SVG and PNGs rendered from it at build time
#   /usr/share/man/man1              a manual page per program
#   /usr/share/galloran              the demo database and the kitchen's report templates (SQL)
#   /usr/share/doc/galloran          copyright, change log, README, report layout reference
include(GNUInstallDirs)

# Directories in the package are 0755 whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(GALLORAN_APP_ID org.galloran.Galloran)
set(GALLORAN_SOURCE_PACKAGING ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(GALLORAN_BUILD_PACKAGING ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(GALLORAN_PACKAGING_OUTPUTS)

# Every program the project builds: each reports GALLORAN_VERSION_STRING and goes to
# /usr/bin with a manual page (packaging/man/<program>.1, or one made by help2man from
# the program's --help and --version when the folder has none).
set(GALLORAN_PROGRAMS galloran galloran-connection galloran-print galloran-web)
find_program(HELP2MAN help2man)
foreach(prog IN LISTS GALLORAN_PROGRAMS)
  if(NOT TARGET ${prog})
    continue()
  endif()
  target_link_libraries(${prog} PRIVATE galloran_version)
  install(TARGETS ${prog} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  set(page ${GALLORAN_SOURCE_PACKAGING}/man/${prog}.1)
  set(page_gz ${GALLORAN_BUILD_PACKAGING}/man/${prog}.1.gz)
  if(EXISTS ${page})
    add_custom_command(OUTPUT ${page_gz}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${GALLORAN_BUILD_PACKAGING}/man
      COMMAND sh -c "gzip -n -9 -c \"$0\" > \"$1\"" ${page} ${page_gz}
      DEPENDS ${page}
      VERBATIM)
  elseif(HELP2MAN)
    add_custom_command(OUTPUT ${page_gz}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${GALLORAN_BUILD_PACKAGING}/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              ${HELP2MAN} --no-info --no-discard-stderr --section=1
              "--name=part of the Galloran kitchen workstation"
              --output=${GALLORAN_BUILD_PACKAGING}/man/${prog}.1 $<TARGET_FILE:${prog}>
      COMMAND gzip -n -9 -f ${GALLORAN_BUILD_PACKAGING}/man/${prog}.1
      DEPENDS ${prog}
      VERBATIM)
  else()
    message(WARNING "No manual page for ${prog}: add packaging/man/${prog}.1 or install help2man")
    continue()
  endif()
  install(FILES ${page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  list(APPEND GALLORAN_PACKAGING_OUTPUTS ${page_gz})
endforeach()

# --version and --help answer on a machine without a display: the X11 plugin is asked
# for and there is no display to open, which would end a program that built its
# window system first.
if(GALLORAN_BUILD_TESTS)
  foreach(prog IN LISTS GALLORAN_PROGRAMS)
    if(TARGET ${prog})
      add_test(NAME program_${prog}_version COMMAND ${prog} --version)
      add_test(NAME program_${prog}_help COMMAND ${prog} --help)
      set_tests_properties(program_${prog}_version PROPERTIES
        PASS_REGULAR_EXPRESSION "^${prog} [0-9]+\\.[0-9]+[^ \n]*\n$")
      set_tests_properties(program_${prog}_help PROPERTIES
        PASS_REGULAR_EXPRESSION "Usage: [^\n]*${prog} .*--version")
      set_tests_properties(program_${prog}_version program_${prog}_help PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;DISPLAY=;WAYLAND_DISPLAY=;LANG=C.UTF-8")
    endif()
  endforeach()
endif()

# The icon: the drawing itself and PNGs for menus that want pixels.
install(FILES ${GALLORAN_SOURCE_PACKAGING}/icons/galloran.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${GALLORAN_APP_ID}.svg)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  foreach(size 16 24 32 48 64 128 256)
    set(png ${GALLORAN_BUILD_PACKAGING}/icons/${size}x${size}/${GALLORAN_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${GALLORAN_BUILD_PACKAGING}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${GALLORAN_SOURCE_PACKAGING}/icons/galloran.svg
      DEPENDS ${GALLORAN_SOURCE_PACKAGING}/icons/galloran.svg
      VERBATIM)
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    list(APPEND GALLORAN_PACKAGING_OUTPUTS ${png})
  endforeach()
else()
  message(WARNING "rsvg-convert not found (Debian package librsvg2-bin): the PNG icons are not built")
endif()

add_custom_target(galloran_packaging_files ALL DEPENDS ${GALLORAN_PACKAGING_OUTPUTS})

install(FILES ${GALLORAN_SOURCE_PACKAGING}/${GALLORAN_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${GALLORAN_SOURCE_PACKAGING}/${GALLORAN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The web service's unit (not enabled on install: see the unit's comments and the README).
install(FILES ${GALLORAN_SOURCE_PACKAGING}/galloran-web.service DESTINATION lib/systemd/system)
install(FILES db/schema.sql db/demo.sql db/templates.sql db/kitchen-store.sql
        DESTINATION ${CMAKE_INSTALL_DATADIR}/galloran)
install(FILES ${GALLORAN_SOURCE_PACKAGING}/copyright ${GALLORAN_GENERATED_DIR}/changelog.gz
              README.md docs/report-layouts.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/galloran)

# The Debian package. CPack packs the build tree that scripts/setup made, so packaging
# costs no second compile; its version is read from the build at packaging time
# (CPackProjectConfig.cmake), the same text the programs print.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME galloran)
set(CPACK_PACKAGE_VENDOR "Galloran maintainers")
set(CPACK_PACKAGE_CONTACT "${GALLORAN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GALLORAN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "inpatient kitchen workstation for a hospital database")
set(CPACK_PACKAGE_DESCRIPTION
"Galloran is the workstation of a hospital's inpatient kitchen. It works on
the hospital information system's MySQL/MariaDB database, where the wards
record each admitted patient's diet orders, and lets the kitchen list a
ward's patients, count the diets of a meal, print food stickers and food
lists through report templates kept in the database, and export diet
summaries to a spreadsheet. The user interface is in Thai.

The package holds the program galloran, galloran-print (a meal's prints
for chosen wards without a window, for scheduled jobs), galloran-web (the
kitchen's wall page and the wards' pages, a system service), the settings
tool galloran-connection, the demo database and the kitchen's report templates.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Libraries the programs link come from dpkg-shlibdeps; what they load at run time
# is named here: the MySQL driver, the SQLite driver (the run record of the sticker
# runs; libqt6sql6 only recommends one driver of several, which the MySQL driver
# already meets), the window system plugins and the Thai fonts the layouts use.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-mysql, libqt6sql6-sqlite, qt6-qpa-plugins, fonts-thai-tlwg")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mariadb-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${GALLORAN_BUILD_PACKAGING}/CPackProjectConfig.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
"include(\"${GALLORAN_GENERATED_DIR}/GalloranVersion.cmake\")
set(CPACK_PACKAGE_VERSION \"\${GALLORAN_VERSION}\")
set(CPACK_DEBIAN_PACKAGE_VERSION \"\${GALLORAN_VERSION}\")
")
include(CPack)
