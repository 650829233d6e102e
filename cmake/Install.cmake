# Installing the programs in the usual places of a Linux system, and the .deb package of them.
#
#   bin/                               brenvox, brenvox-cli
#   lib/brenvox/                       libPlodrex.so, libMotrask.so, libKestrup.so (private)
#   share/applications/                brenvox.desktop
#   share/mime/packages/               brenvox-carve.xml (the .carve file type)
#   share/icons/hicolor/NxN/apps/      brenvox.png
#   share/man/man1/                    brenvox.1.gz, brenvox-cli.1.gz
#   share/doc/brenvox/                 copyright, changelog.gz
#
# The settings and language files are not installed: the program writes them at its first start
# into its program directory, which for an installed program is the user's data folder.

install(TARGETS brenvox brenvox-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS Plodrex Motrask brenvox_kestrup LIBRARY DESTINATION ${BRENVOX_INSTALL_LIBDIR})
# The libraries need nothing of each other, and the system's own libraries are found without help.
set_target_properties(Plodrex Motrask brenvox_kestrup PROPERTIES INSTALL_RPATH "")

install(FILES resources/desktop/brenvox.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/desktop/brenvox-carve.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
foreach(size 16 24 32 48 64 128 256)
    install(FILES resources/hicolor/${size}x${size}/apps/brenvox.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages and the changelog are installed compressed, without a time stamp in the gzip
# header, so that two builds give the same package.
find_program(BRENVOX_GZIP gzip REQUIRED)
set(brenvox_compressed)
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
foreach(source docs/man/brenvox.1 docs/man/brenvox-cli.1 ${CMAKE_BINARY_DIR}/packaging/changelog)
    get_filename_component(name ${source} NAME)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
    set(output ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND ${BRENVOX_GZIP} -9 -n -c ${source} > ${output}
        DEPENDS ${source} VERBATIM)
    list(APPEND brenvox_compressed ${output})
endforeach()
add_custom_target(brenvox_compressed_docs ALL DEPENDS ${brenvox_compressed})
install(FILES ${CMAKE_BINARY_DIR}/packaging/brenvox.1.gz ${CMAKE_BINARY_DIR}/packaging/brenvox-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brenvox)

# cpack -G DEB in the build folder builds brenvox_VERSION_ARCH.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brenvox)
set(CPACK_PACKAGE_VENDOR "Brenvox developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Brenvox developers <developers@brenvox.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "prepares drawings for a laser engraver and drives the machine")
# The long description; CPack puts the summary before it as the synopsis and indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Brenvox opens HPGL plot files, DXF drawings, DST and DSB stitch files, BMP
pictures and its own .carve documents, gives each pen or picture group its
engraving parameters, turns the drawing into machine data and sends it to
the machine through its driver library or into a G-code output file.

The package holds the desktop program brenvox and the command-line front
end brenvox-cli.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's own libraries are found by dpkg-shlibdeps in the package itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_BINARY_DIR}/_CPack_Packages/Linux/DEB/brenvox-${PROJECT_VERSION}-Linux/usr/${BRENVOX_INSTALL_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
