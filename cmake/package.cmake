# package.cmake - the installation and the Debian package (cpack in the build tree;
# scripts/festo.sh package).
#
# Installed under /usr: the program in bin, its modules in lib/festo (where the program looks for
# them, ../lib/festo from its own folder), a desktop entry, an icon and a man page. The icon and
# the man page are made here from the program itself: the icon is the four filled figures cut
# from a headless screenshot (ImageMagick's convert), the man page is --help and --version
# rendered by help2man, so that neither can drift from what the program draws and accepts.
# The package's dependencies are the libraries the program and its modules are linked with, as
# dpkg-shlibdeps names them (package dpkg-dev, which needs `file` to tell the ELF files).
include(GNUInstallDirs)

set(packageDir ${CMAKE_BINARY_DIR}/package)
set(FESTO_ICON ${packageDir}/festo.png)
set(FESTO_MAN_PAGE ${packageDir}/festo.1.gz)
find_program(HELP2MAN help2man)
find_program(CONVERT convert)
find_program(GZIP gzip)

if(HELP2MAN AND CONVERT AND GZIP)
  # A square screen keeps the figures round; each 64x64 tile is centred on one panel's figure
  # at this size, so the icon is 128x128, the panels in their places.
  set(iconShot ${packageDir}/icon_screen.png)
  set(tile 64x64)
  add_custom_command(OUTPUT ${FESTO_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packageDir}
    COMMAND festo --headless --size 320x320 --plain --speed max --screenshot ${iconShot}
    COMMAND ${CONVERT} ${iconShot}
            "(" -clone 0 -crop ${tile}+38+50 +repage ")" "(" -clone 0 -crop ${tile}+198+50 +repage ")"
            "(" -clone 0 -crop ${tile}+38+208 +repage ")" "(" -clone 0 -crop ${tile}+198+208 +repage ")"
            -delete 0 "(" -clone 0,1 +append ")" "(" -clone 2,3 +append ")" -delete 0-3 -append
            -strip -define png:exclude-chunks=date,time ${FESTO_ICON}
    DEPENDS festo
    COMMENT "Drawing the icon: the four filled figures" VERBATIM)

  # help2man reads --help's "Usage:", "Options:" and "Examples:" as sections of their own; the
  # rest (the fills, the keys, the outputs' rules) comes out as the description's paragraphs.
  set(manText ${packageDir}/festo.1)
  add_custom_command(OUTPUT ${FESTO_MAN_PAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packageDir}
    COMMAND ${HELP2MAN} --no-info --section=1 "--name=four boundary-fill algorithms race on a 16-colour screen"
            --output=${manText} $<TARGET_FILE:festo>
    COMMAND ${GZIP} -9 -n -f ${manText}
    DEPENDS festo
    COMMENT "Writing the man page from --help" VERBATIM)
  add_custom_target(festo_package_files ALL DEPENDS ${FESTO_ICON} ${FESTO_MAN_PAGE})

  install(FILES ${FESTO_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
  install(FILES ${FESTO_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "No help2man, convert or gzip: the installation lacks the man page and the icon "
                 "(scripts/festo.sh package installs them)")
  install(CODE "message(FATAL_ERROR \"festo's man page and icon need help2man and ImageMagick's convert at \"
                \"configure time (packages help2man, imagemagick): install them and configure again\")")
endif()

install(TARGETS festo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(moduleTargets festo_chart)
foreach(backend ${FESTO_DISPLAY_BACKENDS})
  list(APPEND moduleTargets festo_backend_${backend})
endforeach()
# lib/festo, not the multiarch folder: the program finds its modules at ../lib/festo.
install(TARGETS ${moduleTargets} LIBRARY DESTINATION lib/festo PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/festo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME festo)
set(CPACK_PACKAGE_VENDOR "festo")
# Who answers for the package where it is installed: a lab sets its own.
set(FESTO_PACKAGE_MAINTAINER "festo <festo@localhost>" CACHE STRING
    "The Debian package's Maintainer field, NAME <MAIL>")
set(CPACK_PACKAGE_CONTACT "${FESTO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "four boundary-fill algorithms race on a 16-colour screen")
# The long description, below the summary line.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "festo shows four boundary-fill algorithms in four panels of a 16-colour\n"
       "screen: recursively pixel by pixel, from a queue, from a stack and by\n"
       "vertical spans. Each waits after every step, so that the order in which the\n"
       "pixels are reached can be watched; a run can be stepped, raced, traced,\n"
       "recorded as an animated GIF and charted, and a scene can be drawn with the\n"
       "mouse.")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The --plot chart's text is set in a sans font through fontconfig.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Only the binary package: the source is the repository.
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
