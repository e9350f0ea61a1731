# What `cmake --install` puts on a machine, and the Debian package made of it
# (`cpack -G DEB` in the build folder): the two programs, the desktop entry
# with its icon in the usual sizes, the AppStream metainfo and a man page for
# each program.
include(GNUInstallDirs)

set(ZUCOMM_APP_ID org.zucomm.zucomm)
install(TARGETS zucomm zusim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/${ZUCOMM_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/${ZUCOMM_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(_size 16 22 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/hicolor/${_size}/zucomm.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/zucomm.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Man pages go compressed, as Debian keeps them.
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(_page zucomm.1 zusim.1)
  set(_gz ${CMAKE_BINARY_DIR}/man/${_page}.gz)
  add_custom_command(
    OUTPUT ${_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_SOURCE_DIR}/man/${_page} > ${_gz}
    DEPENDS ${CMAKE_SOURCE_DIR}/man/${_page}
    VERBATIM)
  list(APPEND _man_pages ${_gz})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${_man_pages})
install(FILES ${_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME zucomm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "zucomm maintainers <maintainers@users.noreply.c-seed-683ed949.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "set up, watch and log ZU panel temperature controllers (Modbus ASCII/RTU)")
set(CPACK_PACKAGE_DESCRIPTION
    "zucomm talks to the ZU series of panel temperature controllers over one RS-232 or RS-485\n"
    "line in Modbus ASCII or RTU: it finds them on the line, changes their address and line\n"
    "settings, watches up to four live, reads and writes their parameters and records process\n"
    "values, also through serial device servers (tcp://host:port). It comes with zusim, simulated\n"
    "controllers on a pseudo-terminal or a loopback TCP port.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the Qt libraries the programs link; libqt6gui6 brings
# the X11 platform plugin and the JPEG reader the pictures need. On Wayland
# the window runs through XWayland unless Qt's Wayland plugin is there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme, qt6-wayland")
include(CPack)
