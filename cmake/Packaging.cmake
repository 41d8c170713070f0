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

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "ventaro")
set(CPACK_PACKAGE_VENDOR "Morvath Instruments")
set(CPACK_PACKAGE_CONTACT "Morvath Instruments <support@morvath.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Wind instrument monitor: live wind speed and direction, log and alarm")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
include(CPack)
