# Installing the game: the program in bin/, its content in share/torvaline/, a desktop entry,
# icons in the hicolor sizes and AppStream metadata; `cpack -G DEB` makes a Debian package of it.
include(GNUInstallDirs)

set(TORVALINE_VERSION 0.1.0)
set(TORVALINE_RELEASE_DATE 2026-12-23)
set(TORVALINE_APP_ID example.torvaline.Torvaline)

# The main program and the window program it hands a windowed run to, side by side.
install(TARGETS torvaline torvaline-window RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The whole content folder, whatever it holds (configuration, models, textures, sounds, fonts).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/torvaline/content)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${TORVALINE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_CURRENT_LIST_DIR}/${TORVALINE_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${TORVALINE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${TORVALINE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Icons: drawn once (icons/torvaline.svg), the PNG sizes made by tools/make_icons.sh.
set(TORVALINE_ICON_SIZES 16 24 32 48 64 128 256 512)
foreach(size ${TORVALINE_ICON_SIZES})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/${size}x${size}/torvaline.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${TORVALINE_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/torvaline.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${TORVALINE_APP_ID}.svg)

# The Debian package: its dependencies are the shared libraries the two programs link (found by
# dpkg-shlibdeps), the font, the GL libraries that SDL and libepoxy open at run time and OpenSSL,
# which web requests open at their first https address.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvaline)
set(CPACK_PACKAGE_VERSION ${TORVALINE_VERSION})
set(CPACK_PACKAGE_VENDOR "The Torvaline developers")
set(CPACK_PACKAGE_CONTACT "The Torvaline developers <games@torvaline.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "car driving and drifting game")
set(CPACK_PACKAGE_DESCRIPTION "A single-player car driving and drifting game: a garage of cars
to buy, unlock and customize, two open city maps with or without traffic,
and three drift arenas against a 100-second clock, in Turkish, German and
English.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1, libegl1, libssl3")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)

# The test suite installs into a temporary DESTDIR and starts the installed program headless.
add_test(NAME install/headless
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_BINARY_DIR}/install-test
          -DAPP_ID=${TORVALINE_APP_ID} "-DICON_SIZES=${TORVALINE_ICON_SIZES}"
          -P ${CMAKE_SOURCE_DIR}/tests/install/install_test.cmake)
# One of its runs opens a window (SDL's offscreen driver): the window tests' leak-check settings.
set_tests_properties(install/headless PROPERTIES TIMEOUT 300 ENVIRONMENT "${WINDOW_TEST_ENV}")
