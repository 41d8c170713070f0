# SPDX-License-Identifier: GPL-3.0-or-later
# Two Debian packages, so that a computer without a display gets the station without Qt's GUI
# libraries:
#   ventaro-service (component "service"): the service, its systemd units, its notes and
#                   manual page; Qt Core, Network, Serial Port and SQLite only.
#   ventaro         (component "window"): the window with its artwork and user guide, its
#                   desktop entry and manual page, and the tools (board simulator, history
#                   generator, history picture) in its own folder, not on the PATH; it depends
#                   on ventaro-service.
#
# Installed layout of the window: the program's own folder holds the executable with its
# artwork and user guide beside it (as in the build tree), and bin/ventaro links to it, so the
# program finds everything relative to where it really lives.
set(VENTARO_APP_DIR "${CMAKE_INSTALL_LIBDIR}/ventaro")

install(TARGETS ventaro RUNTIME DESTINATION ${VENTARO_APP_DIR} COMPONENT window)
install(TARGETS ventaro-board-sim ventaro-make-history ventaro-history-shot
        RUNTIME DESTINATION ${VENTARO_APP_DIR} COMPONENT window)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${VENTARO_APP_DIR}/resources
        COMPONENT window FILES_MATCHING PATTERN "*.png" PATTERN "ventaro-icon.png" EXCLUDE)
install(FILES "${CMAKE_BINARY_DIR}/bin/Ventaro Instructions.pdf" DESTINATION ${VENTARO_APP_DIR}
        COMPONENT window OPTIONAL)
install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    execute_process(COMMAND \${CMAKE_COMMAND} -E create_symlink
        ../${VENTARO_APP_DIR}/ventaro
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/ventaro\")
" COMPONENT window)
install(FILES ${CMAKE_SOURCE_DIR}/resources/ventaro.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
install(FILES ${CMAKE_SOURCE_DIR}/resources/ventaro-icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME ventaro.png
        COMPONENT window)

# The service: its executable in bin/, the systemd user unit where systemd looks for the units
# of every user, and the system-wide variant as an example beside its instructions. The units
# are written at install time, so ExecStart names the prefix really used (cmake --install:
# /usr/local by default; the package: /usr).
set(VENTARO_DOC_SUBDIR ${CMAKE_INSTALL_DATADIR}/doc/ventaro-service)
install(TARGETS ventaro-service RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT service)
install(CODE "
    set(VENTARO_SERVICE_PATH \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/ventaro-service\")
    set(VENTARO_DOC_DIR \"\${CMAKE_INSTALL_PREFIX}/${VENTARO_DOC_SUBDIR}\")
    set(units \"${CMAKE_BINARY_DIR}/service/units\")
    configure_file(\"${CMAKE_SOURCE_DIR}/service/systemd/ventaro.service.in\"
                   \"\${units}/ventaro.service\" @ONLY)
    configure_file(\"${CMAKE_SOURCE_DIR}/service/systemd/ventaro-system.service.in\"
                   \"\${units}/ventaro-system.service\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\" TYPE FILE
         FILES \"\${units}/ventaro.service\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${VENTARO_DOC_SUBDIR}/examples\" TYPE FILE
         FILES \"\${units}/ventaro-system.service\")
" COMPONENT service)
install(FILES ${CMAKE_SOURCE_DIR}/docs/service.md DESTINATION ${VENTARO_DOC_SUBDIR}
        RENAME README.service COMPONENT service)

# What Debian expects beside every package: the copyright file and the changelog, compressed
# the Debian way (gzip -9n: no name or time stamp inside, so a rebuild gives the same bytes).
find_program(VENTARO_GZIP gzip REQUIRED)
set(VENTARO_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${VENTARO_CHANGELOG_GZ}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${VENTARO_GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${VENTARO_CHANGELOG_GZ}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressing the Debian changelog" VERBATIM)
# The preferences file's page, made from its template and the settings catalogue, so it lists
# every key the program knows with the default the program installs (tools/prefs-page.cpp).
set(VENTARO_PREFS_PAGE ${CMAKE_BINARY_DIR}/packaging/ventaroprefs.5)
add_custom_command(OUTPUT ${VENTARO_PREFS_PAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ventaro-prefs-page ${CMAKE_SOURCE_DIR}/packaging/ventaroprefs.5.in ${VENTARO_PREFS_PAGE}
    DEPENDS ventaro-prefs-page ${CMAKE_SOURCE_DIR}/packaging/ventaroprefs.5.in
    COMMENT "Writing the manual page ventaroprefs.5 from the settings catalogue" VERBATIM)
# A manual page for every program on the PATH, compressed the same way.
set(VENTARO_MAN_GZ)
foreach(page ventaro-service.1 ventaro.1 ventaroprefs.5)
    set(source ${CMAKE_SOURCE_DIR}/packaging/${page})
    if(page STREQUAL "ventaroprefs.5")
        set(source ${VENTARO_PREFS_PAGE})
    endif()
    set(out ${CMAKE_BINARY_DIR}/packaging/${page}.gz)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
        COMMAND ${VENTARO_GZIP} -9nc ${source} > ${out}
        DEPENDS ${source}
        COMMENT "Compressing the manual page ${page}" VERBATIM)
    list(APPEND VENTARO_MAN_GZ ${out})
endforeach()
add_custom_target(ventaro_debian_docs ALL DEPENDS ${VENTARO_CHANGELOG_GZ} ${VENTARO_MAN_GZ})
install(FILES ${CMAKE_BINARY_DIR}/packaging/ventaro-service.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT service)
install(FILES ${CMAKE_BINARY_DIR}/packaging/ventaro.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT window)
install(FILES ${CMAKE_BINARY_DIR}/packaging/ventaroprefs.5.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man5 COMPONENT service)
# Each package carries the copyright file and the changelog in its own doc folder.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${VENTARO_CHANGELOG_GZ}
        DESTINATION ${VENTARO_DOC_SUBDIR} COMPONENT service)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${VENTARO_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ventaro COMPONENT window)
# The changelog's newest entry names the version being packaged.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog VENTARO_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT VENTARO_CHANGELOG_TOP MATCHES "^ventaro \\(${PROJECT_VERSION}\\) ")
    message(WARNING "packaging/changelog has no entry for ${PROJECT_VERSION} at the top; "
                    "add one before packaging")
endif()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "ventaro")
set(CPACK_PACKAGE_VENDOR "Morvath Instruments")
set(CPACK_PACKAGE_CONTACT "Morvath Instruments <support@morvath.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Binaries without their debug information (a RelWithDebInfo build is mostly that).
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL service window)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME "ventaro-service")
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME "ventaro")
set(CPACK_COMPONENT_WINDOW_DEPENDS service)
set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_SERVICE_PACKAGE_SECTION "science")
# libmosquitto is loaded when a broker is first used and libcurl when the first e-mail alert
# goes out, not linked, so the library scan does not see them: named here.
set(CPACK_DEBIAN_SERVICE_PACKAGE_DEPENDS "libmosquitto1, libcurl4")
# Descriptions: each package's own summary line, then its long text (CPack indents it and
# turns empty lines into " ."), under 80 columns. The project's one-line description would be
# put before both summaries unless the summary is CPack's default, which it then leaves alone.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_DEBIAN_SERVICE_DESCRIPTION "Wind instrument station without a display
ventaro-service reads a rotor anemometer and a wind vane through the Ventaro
USB interface board and runs the station under systemd, without a display:
it writes the CSV wind log, records the wind history, checks the speed alarm,
posts readings to web pages and publishes them over MQTT, with discovery for
Home Assistant. It writes its messages to the journal.

It needs no graphical libraries; install the ventaro package for the window.")
set(CPACK_DEBIAN_WINDOW_DESCRIPTION "Wind instrument monitor: live wind, history, log and alarm
Ventaro reads a rotor anemometer and a wind vane through the Ventaro USB
interface board and shows live wind speed and direction with running
statistics and a speed alarm, writes a CSV wind log and can post readings to
web pages. Its History window charts the recorded wind from ten minutes to a
year with a wind rose, and exports it as CSV or PNG. Readings can be
published over MQTT, with discovery for Home Assistant.

This package holds the window, its user guide and the board simulator; the
station itself is in ventaro-service.")
include(CPack)
