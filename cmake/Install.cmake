# Installing: the game and the tool in bin/, the sample game's archive with its properties and
# icon in share/lumora/ (where the game looks when started outside a content folder), a menu
# entry and its icon. `cpack -G DEB` turns the same rules into a Debian package.
include(GNUInstallDirs)

install(TARGETS lumora lumora-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(LUMORA_CONTENT)
    set(lumora_share ${CMAKE_INSTALL_DATADIR}/lumora)
    install(FILES ${CMAKE_BINARY_DIR}/data.pak ${CMAKE_BINARY_DIR}/data/properties.ini
            ${CMAKE_BINARY_DIR}/data/icon.png
            DESTINATION ${lumora_share})
    install(FILES ${CMAKE_BINARY_DIR}/data/icon.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps RENAME lumora.png)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/cmake/lumora.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(CPACK_PACKAGE_NAME lumora)
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Hidden-object adventure engine with a small sample game")
set(CPACK_PACKAGE_CONTACT "Lumora developers <lumora@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the programs link, found by dpkg-shlibdeps; fonts for the sample's text.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)
