# Installation on Linux and the Debian package (make package). Included by the top level
# for the Linux build only.

include(GNUInstallDirs)

set(TIKORA_MAINTAINER "Tikora 团队 <tikora@users.noreply.github.com>")
set(TIKORA_HOMEPAGE "https://github.com/tikora/tikora")
set(_packaging ${PROJECT_SOURCE_DIR}/packaging/linux)
set(_resources ${PROJECT_SOURCE_DIR}/src/resources)
set(_docdir ${CMAKE_INSTALL_DATADIR}/doc/tikora)

# Qt's project set-up gives installed programs the RPATH $ORIGIN:$ORIGIN/../lib for a
# self-contained tree; installed into /usr, the program finds Qt where the system keeps it.
set_target_properties(tikora PROPERTIES INSTALL_RPATH "")
install(TARGETS tikora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${_resources}/${TIKORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_resources}/${TIKORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(_size 16 32 48 64 128 256)
  install(FILES ${_resources}/icon/hicolor/${_size}x${_size}/apps/tikora.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
          RENAME ${TIKORA_APP_ID}.png)
endforeach()
install(FILES ${_resources}/icon/tikora.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TIKORA_APP_ID}.svg)

# The changelog and the manual page go in compressed, without name or time stamp (-n) so
# that the same sources give the same package.
find_program(TIKORA_GZIP gzip REQUIRED)
configure_file(${_packaging}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog @ONLY)
configure_file(${_packaging}/tikora.1 ${CMAKE_CURRENT_BINARY_DIR}/packaging/tikora.1 COPYONLY)
set(_compressed)
foreach(_file changelog tikora.1)
  set(_plain ${CMAKE_CURRENT_BINARY_DIR}/packaging/${_file})
  add_custom_command(OUTPUT ${_plain}.gz
    COMMAND ${TIKORA_GZIP} -n -9 --force --keep ${_plain}
    DEPENDS ${_plain}
    COMMENT "Compressing ${_file}"
    VERBATIM)
  list(APPEND _compressed ${_plain}.gz)
endforeach()
add_custom_target(tikora_package_docs ALL DEPENDS ${_compressed})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/tikora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The machine-readable copyright file carries the licence text of LICENSE, from the
# permission notice on, each line indented by one space and empty lines written " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _licence)
string(FIND "${_licence}" "Permission is hereby granted" _start)
string(SUBSTRING "${_licence}" ${_start} -1 _licence)
string(STRIP "${_licence}" _licence)
string(REGEX REPLACE "\n\n" "\n.\n" _licence "${_licence}")
string(REGEX REPLACE "\n" "\n " TIKORA_LICENCE_TEXT " ${_licence}")
configure_file(${_packaging}/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright
        DESTINATION ${_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tikora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tikora 团队")
set(CPACK_PACKAGE_CONTACT ${TIKORA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "countdown clock for group-buy sales events (团购倒计时)")
set(CPACK_PACKAGE_DESCRIPTION [[
Tikora软件 shows a ten-minute countdown in huge red figures - minutes,
seconds and a fast-running hundredths figure - over a background picture,
with a title line and two buttons: Start (开始) and settings (自定义设置).
When the time is up a message says 团购时间到！！！.

The settings dialog sets the title text and the background picture (JPEG,
BMP or GIF). Every control keeps its relative place and size when the
window is resized, so the clock can fill a shop screen or a livestream,
maximised or full screen. The interface is in Simplified Chinese.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TIKORA_HOMEPAGE})
# The libraries the program links are found by dpkg-shlibdeps; what it only loads at run
# time is named here: Qt's Chinese translations and the fonts the windows are drawn with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-translations-l10n, fonts-arphic-gkai00mp, fonts-arphic-gbsn00lp, fonts-liberation2")
# Emoji in a title need a colour emoji font; Wayland sessions run the program natively
# with Qt's Wayland plugin (without it, through XWayland); the time-up sound comes from the
# freedesktop sound theme. Without any of them the clock still works.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji, qt6-wayland, sound-theme-freedesktop")
include(CPack)
