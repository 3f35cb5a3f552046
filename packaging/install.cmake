# Installation and the Debian package. Included by the top-level CMakeLists.txt when the project
# is built on its own (not as a subproject of another).
#
# Layout under the prefix (the game finds share/quorvel from bin/ or games/ by itself, so any
# prefix works):
#   bin/quorvel                       `make install` (component "program")
#   games/quorvel                     the package: Debian keeps games there (component "deb")
#   share/quorvel/                    pictures, sounds and the window icon (icons/quorvel-128.png)
#   share/applications/               the desktop entry, its Exec naming the installed program
#   share/icons/hicolor/*/apps/       the icon at 48, 64, 128, 256 and scalable
#   share/metainfo/                   the AppStream description
#   share/man/man6/quorvel.6.gz       the man page, made from --help
#   share/doc/quorvel/                copyright and changelog.gz (the package only)
# Everything but the program, its desktop entry and the package's documents is component "data".
set(QUORVEL_APP_ID games.quorvel.Quorvel)
set(QUORVEL_SCREENSHOT_URL "https://quorvel.games/screenshots/main-menu.png" CACHE STRING
    "Where the AppStream screenshot (packaging/screenshot-main-menu.png) is published")
set(QUORVEL_PACKAGE_PREFIX /usr)

set(packaging ${CMAKE_CURRENT_LIST_DIR})
configure_file(${packaging}/${QUORVEL_APP_ID}.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/${QUORVEL_APP_ID}.metainfo.xml @ONLY)

# The package's changelog must start with the version being packaged.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${packaging}/changelog)
file(STRINGS ${packaging}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^quorvel \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with '${changelog_top}': add an entry for ${PROJECT_VERSION}")
endif()

find_program(QUORVEL_GZIP gzip REQUIRED)
set(man_page ${CMAKE_CURRENT_BINARY_DIR}/quorvel.6)
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
# -n: no name or time in the header, so the same page gives the same bytes.
add_custom_command(OUTPUT ${man_page}.gz
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:quorvel> -DTEMPLATE=${packaging}/quorvel.6.in
          -DOUT=${man_page} -DPROJECT_VERSION=${PROJECT_VERSION} -P ${packaging}/man.cmake
  COMMAND ${QUORVEL_GZIP} -9nf ${man_page}
  DEPENDS quorvel ${packaging}/quorvel.6.in ${packaging}/man.cmake
  COMMENT "Making the man page from quorvel --help")
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/doc
  COMMAND ${QUORVEL_GZIP} -9nc ${packaging}/changelog > ${changelog_gz}
  DEPENDS ${packaging}/changelog
  COMMENT "Compressing the package's changelog")
# The man page and the package's changelog, what installing needs besides the program.
add_custom_target(quorvel_man ALL DEPENDS ${man_page}.gz ${changelog_gz})

# The desktop entry names the program by its full path: a desktop session's PATH need not hold
# /usr/games. `make install` learns its prefix only when it runs, so its entry is written then.
set(desktop_in ${packaging}/${QUORVEL_APP_ID}.desktop.in)
set(QUORVEL_EXEC ${QUORVEL_PACKAGE_PREFIX}/games/quorvel)
configure_file(${desktop_in} ${CMAKE_CURRENT_BINARY_DIR}/desktop-deb/${QUORVEL_APP_ID}.desktop @ONLY)
install(TARGETS quorvel RUNTIME DESTINATION bin COMPONENT program)
install(CODE "set(QUORVEL_EXEC \"\${CMAKE_INSTALL_PREFIX}/bin/quorvel\")
  configure_file(\"${desktop_in}\" \"${CMAKE_CURRENT_BINARY_DIR}/desktop-bin/${QUORVEL_APP_ID}.desktop\" @ONLY)"
  COMPONENT program)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/desktop-bin/${QUORVEL_APP_ID}.desktop DESTINATION share/applications
        COMPONENT program)

install(TARGETS quorvel RUNTIME DESTINATION games COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/desktop-deb/${QUORVEL_APP_ID}.desktop DESTINATION share/applications
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${packaging}/copyright ${changelog_gz} DESTINATION share/doc/quorvel COMPONENT deb EXCLUDE_FROM_ALL)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION share/quorvel COMPONENT data PATTERN icons EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/quorvel-128.png DESTINATION share/quorvel/icons COMPONENT data)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${QUORVEL_APP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT data)
foreach(size 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/quorvel-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME quorvel.png COMPONENT data)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/quorvel.svg DESTINATION share/icons/hicolor/scalable/apps
        COMPONENT data)
install(FILES ${man_page}.gz DESTINATION share/man/man6 COMPONENT data)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Quorvel Games")
set(CPACK_PACKAGE_CONTACT "Quorvel Games <packages@quorvel.games>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "side-scrolling helicopter shooter over a city overrun by zombies")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    # lines of at most 80 characters: terminals show them as they are
    "Fly a helicopter over a city at dusk: shoot the zombies on the rooftops,\npick up the survivors, and spend the coins of each run on better\nhelicopters. Plays with a mouse, a touch screen, the keyboard or a gamepad.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX ${QUORVEL_PACKAGE_PREFIX})
# One package of the shared files and the package's own program, entry and documents.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL data deb)
# Stripped as Debian's own packages are (dh_strip): the compiler's notes go as well.
find_program(QUORVEL_STRIP strip REQUIRED)
install(CODE "execute_process(COMMAND ${QUORVEL_STRIP} --remove-section=.comment --remove-section=.note
                 \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/quorvel\" COMMAND_ERROR_IS_FATAL ANY)"
        COMPONENT deb EXCLUDE_FROM_ALL)
# The libraries come from dpkg-shlibdeps (SDL2 and its image, font and mixer libraries, SQLite,
# fontconfig, the C++ runtime); what the game loads by name rather than links is listed here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fontconfig, fonts-dejavu-core, fonts-dejavu-extra")
include(CPack)
