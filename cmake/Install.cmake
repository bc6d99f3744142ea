# What `cmake --install` puts where: the program in bin/, the player it starts in lib/zelvar/, the
# program's read-only data in share/zelvar/ (where the program looks when its own folder has none),
# and the desktop's files: the entry, the icon theme, the playlists' MIME type, the AppStream
# metadata and the manual page. The user's files go to the XDG folders at run time, never here.
include(GNUInstallDirs)
install(TARGETS zelvar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS zelvar-player RUNTIME DESTINATION lib/zelvar)
install(TARGETS zelvar-engine zelvar-network LIBRARY DESTINATION lib/zelvar)
install(DIRECTORY ${ZV_RUNTIME_DIR}/Report ${ZV_RUNTIME_DIR}/Help ${ZV_RUNTIME_DIR}/Skins ${ZV_RUNTIME_DIR}/Demo
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zelvar)
install(FILES ${CMAKE_BINARY_DIR}/desktop/zelvar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/desktop/zelvar.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(DIRECTORY ${CMAKE_BINARY_DIR}/src/ui/art/icons DESTINATION ${CMAKE_INSTALL_DATADIR})
install(FILES ${ZV_DATA_DIR}/desktop/org.zelvar.Zelvar.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ZV_DATA_DIR}/man/zelvar.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
