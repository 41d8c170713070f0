# Installed layout: the program's own folder holds the executable with its artwork and user guide
# beside it (as in the build tree), and bin/ventaro links to it, so the program finds everything
# relative to where it really lives.
set(VENTARO_APP_DIR "${CMAKE_INSTALL_LIBDIR}/ventaro")

install(TARGETS ventaro RUNTIME DESTINATION ${VENTARO_APP_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${VENTARO_APP_DIR}/resources
        FILES_MATCHING PATTERN "*.png" PATTERN "ventaro-icon.png" EXCLUDE)
install(FILES "${CMAKE_BINARY_DIR}/bin/Ventaro Instructions.pdf" DESTINATION ${VENTARO_APP_DIR}
        OPTIONAL)
install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    execute_process(COMMAND \${CMAKE_COMMAND} -E create_symlink
        ../${VENTARO_APP_DIR}/ventaro
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/ventaro\")
")
install(FILES ${CMAKE_SOURCE_DIR}/resources/ventaro.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/ventaro-icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME ventaro.png)

# The service: its executable in bin/, the systemd user unit where systemd looks for the units
# of every user, and the system-wide variant as an example beside its instructions. The units
# are written at install time, so ExecStart names the prefix really used (cmake --install:
# /usr/local by default; the package: /usr).
set(VENTARO_DOC_SUBDIR ${CMAKE_INSTALL_DATADIR}/doc/ventaro)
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
set(VENTARO_SERVICE_MAN_GZ ${CMAKE_BINARY_DIR}/packaging/ventaro-service.1.gz)
add_custom_command(OUTPUT ${VENTARO_SERVICE_MAN_GZ}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${VENTARO_GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/ventaro-service.1
            > ${VENTARO_SERVICE_MAN_GZ}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/ventaro-service.1
    COMMENT "Compressing the service's manual page" VERBATIM)
set(VENTARO_PREFS_MAN_GZ ${CMAKE_BINARY_DIR}/packaging/ventaroprefs.5.gz)
add_custom_command(OUTPUT ${VENTARO_PREFS_MAN_GZ}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${VENTARO_GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/ventaroprefs.5
            > ${VENTARO_PREFS_MAN_GZ}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/ventaroprefs.5
    COMMENT "Compressing the preferences file's manual page" VERBATIM)
add_custom_target(ventaro_debian_docs ALL
    DEPENDS ${VENTARO_CHANGELOG_GZ} ${VENTARO_SERVICE_MAN_GZ} ${VENTARO_PREFS_MAN_GZ})
install(FILES ${VENTARO_SERVICE_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT service)
install(FILES ${VENTARO_PREFS_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man5
        COMPONENT service)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${VENTARO_CHANGELOG_GZ}
        DESTINATION ${VENTARO_DOC_SUBDIR})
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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Wind instrument monitor: live wind speed and direction, log and alarm")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Binaries without their debug information (a RelWithDebInfo build is mostly that).
set(CPACK_STRIP_FILES ON)
# The long description under the summary (CPack puts the summary first), under 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Ventaro reads a rotor anemometer and a wind vane through the Ventaro USB
interface board, shows live wind speed and direction with running statistics
and a speed alarm, writes a CSV wind log and can post readings to web pages.
The package also holds ventaro-service, which runs the same station without
a display under systemd.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
include(CPack)
