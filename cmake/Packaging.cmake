# Installing the Linux program in the usual FHS places, and the Debian package
# made from that same layout (cpack -G DEB). Other distributions use
# `cmake --install` with their own prefix and get the same tree.
include(GNUInstallDirs)

# One application id names the menu entry, the AppStream component and the icon.
set(ZARVO_APP_ID com.zarvo.Desktop)
set(ZARVO_PACKAGE_NAME zarvo-desktop)
# The Debian revision of the packaging around this version of the program.
set(ZARVO_DEB_RELEASE 1)
set(ZARVO_DEB_VERSION ${PROJECT_VERSION}-${ZARVO_DEB_RELEASE})
set(ZARVO_ICON_SIZES 16 32 48 64 128 256)

set(_linux ${PROJECT_SOURCE_DIR}/resources/linux)
set(_docdir ${CMAKE_INSTALL_DATADIR}/doc/${ZARVO_PACKAGE_NAME})

install(TARGETS zarvo-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_linux}/${ZARVO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_linux}/${ZARVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${ZARVO_ICON_SIZES})
    install(FILES ${_linux}/icons/${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME ${ZARVO_APP_ID}.png)
endforeach()
install(FILES ${_linux}/copyright DESTINATION ${_docdir})

# The manual page and the changelog go in compressed, without a time stamp in
# the gzip header, so that the same sources give the same package.
find_program(ZARVO_GZIP gzip REQUIRED)
set(_packaging ${CMAKE_BINARY_DIR}/packaging)
configure_file(${_linux}/changelog.in ${_packaging}/changelog.Debian @ONLY)
set(_compressed)
foreach(pair "${_linux}/zarvo-desktop.1|zarvo-desktop.1.gz" "${_packaging}/changelog.Debian|changelog.Debian.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 output)
    add_custom_command(OUTPUT ${_packaging}/${output}
        COMMAND ${ZARVO_GZIP} -9 -n -c ${source} > ${_packaging}/${output}
        DEPENDS ${source} VERBATIM)
    list(APPEND _compressed ${_packaging}/${output})
endforeach()
add_custom_target(zarvo_packaging_files ALL DEPENDS ${_compressed})
install(FILES ${_packaging}/zarvo-desktop.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_packaging}/changelog.Debian.gz DESTINATION ${_docdir})

set(CPACK_PACKAGE_NAME ${ZARVO_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Zarvo Desktop")
set(CPACK_PACKAGE_CONTACT "Zarvo Desktop <zarvo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wallpaper changer for the Linux desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Zarvo Desktop changes the desktop wallpaper at a fixed interval. It keeps an
ordered list of folders, collects the BMP and JPEG images in them, plays them
in order by name or shuffled and applies the next one every time the countdown
runs out. It is controlled from its tray menu and a settings window, can run
at login, and restores the wallpaper that was in place at start on request.
It works with GNOME, Cinnamon, MATE, KDE Plasma, Xfce, sway and any X11
display.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://zarvo-desktop.example.org/")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZARVO_DEB_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its window-system plugins at run time, so the libraries linked name
# only X11's: on a Wayland session without XWayland the windows need this one.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The desktops' own stores and tools (dconf's GSettings backend, xfconf-query)
# come with those desktops and are looked for at run time; none is needed everywhere.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "dconf-gsettings-backend, xfconf")
include(CPack)
