# Installation and the Debian package. Included by the top-level CMakeLists.txt when the project
# is built on its own (not as a subproject of another).
#
# Layout under the prefix (the game finds share/quorvel from bin/ by itself, so any prefix works):
#   bin/quorvel
#   share/quorvel/                    pictures, sounds and the window icon (icons/quorvel-128.png)
#   share/applications/               the desktop entry
#   share/icons/hicolor/*/apps/       the icon at 48, 64, 128, 256 and scalable
#   share/metainfo/                   the AppStream description
#   share/man/man6/quorvel.6          the man page, made from --help
set(QUORVEL_APP_ID games.quorvel.Quorvel)
set(QUORVEL_SCREENSHOT_URL "https://quorvel.games/screenshots/main-menu.png" CACHE STRING
    "Where the AppStream screenshot (packaging/screenshot-main-menu.png) is published")

set(packaging ${CMAKE_CURRENT_LIST_DIR})
configure_file(${packaging}/${QUORVEL_APP_ID}.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/${QUORVEL_APP_ID}.metainfo.xml @ONLY)

set(man_page ${CMAKE_CURRENT_BINARY_DIR}/quorvel.6)
add_custom_command(OUTPUT ${man_page}
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:quorvel> -DTEMPLATE=${packaging}/quorvel.6.in
          -DOUT=${man_page} -DPROJECT_VERSION=${PROJECT_VERSION} -P ${packaging}/man.cmake
  DEPENDS quorvel ${packaging}/quorvel.6.in ${packaging}/man.cmake
  COMMENT "Making the man page from quorvel --help")
add_custom_target(quorvel_man ALL DEPENDS ${man_page})

install(TARGETS quorvel RUNTIME DESTINATION bin)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION share/quorvel PATTERN icons EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/quorvel-128.png DESTINATION share/quorvel/icons)
install(FILES ${packaging}/${QUORVEL_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${QUORVEL_APP_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(size 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/quorvel-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME quorvel.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/quorvel.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${man_page} DESTINATION share/man/man6)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Quorvel Games")
set(CPACK_PACKAGE_CONTACT "Quorvel Games <packages@quorvel.games>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "side-scrolling helicopter shooter over a city overrun by zombies")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Fly a helicopter over a city at dusk: shoot the zombies on the rooftops, pick up the\n survivors, and spend the coins of each run on better helicopters. Plays with a mouse,\n a touch screen, the keyboard or a gamepad.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The libraries come from dpkg-shlibdeps (SDL2 and its image, font and mixer libraries, SQLite,
# fontconfig, the C++ runtime); what the game loads by name rather than links is listed here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fontconfig, fonts-dejavu-core, fonts-dejavu-extra")
include(CPack)
