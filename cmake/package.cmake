# The Debian package of what `cmake --install` installs: terrain-host, corvane.kpl and kelmsdkdef.h.
# scripts/package builds it; dpkg-shlibdeps derives the dependencies (Qt 6, GDAL) from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "corvane developers <corvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animation script creator plug-in for terrain hosts")
set(CPACK_PACKAGE_DESCRIPTION
    "corvane.kpl is a plug-in for terrain hosts. Its script generator dialog lays out\n\
a camera flight over a colour height map and saves it as an animation script.\n\
The package also holds terrain-host, a stand-in host that serves a demo terrain\n\
or any elevation raster GDAL reads, and kelmsdkdef.h, the plug-in's C interface.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
