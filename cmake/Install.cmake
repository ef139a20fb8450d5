# Install rules and the Debian package (CPack). `cmake --install build --prefix DIR` lays
# out a station under DIR; scripts/package makes the .deb.
include(GNUInstallDirs)

# The programs: every executable of the station that this tree builds.
set(VIGILCORE_PROGRAMS vigilcore vigilcore-headless)
if(TARGET logviewer)
  list(APPEND VIGILCORE_PROGRAMS logviewer)
endif()
install(TARGETS ${VIGILCORE_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)

# Shared files (component "data", which tests install alone): a program folder is seeded
# from them (src/core/program_place.h), so the folder names here are the ones it reads.
set(VIGILCORE_SHARE ${CMAKE_INSTALL_DATADIR}/vigilcore)
install(FILES lang/default.lan lang/Deutsch.lan DESTINATION ${VIGILCORE_SHARE}/lang COMPONENT data)
install(FILES lang/default.lan DESTINATION ${VIGILCORE_SHARE}/lang RENAME English.lan COMPONENT data)
file(GLOB VIGILCORE_SOUNDS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/share/sounds/*.wav)
install(FILES ${VIGILCORE_SOUNDS} DESTINATION ${VIGILCORE_SHARE}/sounds COMPONENT data)
install(FILES share/map/FloorMap.jpg DESTINATION ${VIGILCORE_SHARE}/map COMPONENT data)
file(GLOB VIGILCORE_HELP CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/share/help/*.html)
install(FILES ${VIGILCORE_HELP} DESTINATION ${VIGILCORE_SHARE}/help COMPONENT data)
file(GLOB VIGILCORE_HELP_DE CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/share/help/de/*.html)
install(FILES ${VIGILCORE_HELP_DE} DESTINATION ${VIGILCORE_SHARE}/help/de COMPONENT data)

# The desktop: menu entry, icon, software-centre description.
set(VIGILCORE_APP_ID org.vigilcore.Vigilcore)
install(FILES packaging/${VIGILCORE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${VIGILCORE_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES packaging/${VIGILCORE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# systemd: the headless service (its own user, data in /var/lib/vigilcore) and the unit
# for a desktop session. Units live under lib/systemd of the prefix (/usr/lib/systemd).
install(FILES packaging/vigilcore.service DESTINATION lib/systemd/system)
install(FILES packaging/user/vigilcore.service DESTINATION lib/systemd/user)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# ---- Debian package ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vigilcore)
set(CPACK_PACKAGE_VENDOR "Vigilcore")
set(CPACK_PACKAGE_CONTACT "Vigilcore developers <vigilcore@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Video-surveillance station for Linux")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Video-surveillance station for Linux\n Records up to sixteen cameras (V4L2 devices, RTSP, HTTP MJPEG), detects\n motion, raises alarms by sound, mail, SMS and FTP, and manages the recording\n disks. Runs with a window on the desktop or headless as a system service.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY vigilcore)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages, found from the programs' shared libraries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# adduser makes the service's user (post-install). FFmpeg's device inputs are loaded when a
# device is first opened, so no program points to them either. Qt's Wayland platform is a
# plug-in that no library points to: the window runs through XWayland without it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, libavdevice${AVDEVICE_MAJOR}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
  ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
