# The Debian package: cpack -G DEB (or the build's "package" target) puts everything cmake --install
# installs under /usr into corvanta_VERSION_ARCH.deb. Its dependencies are found by dpkg-shlibdeps
# from the programs themselves (Qt WebEngine's library brings its renderer program along).
set(CORVANTA_MAINTAINER "Corvanta maintainers" CACHE STRING
    "The Maintainer field of the Debian package: name and e-mail address of who answers for it")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keep pictures and their details in one encrypted database file")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVANTA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Corvanta keeps pictures (photographs, scans, X-rays, any common picture file) byte for
byte inside one encrypted database file, each with its name, type, size, category,
location, date, notes and personal and contact details. It finds pictures by part of
their name, shows them fitted, full screen, as a slide show or as thumbnails, and saves
them out byte for byte or as JPEG.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The windows' font (Arial is drawn with its metric twin) and a paint program for View in MSPaint.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "kolourpaint | pinta | mtpaint | gimp")
include(CPack)
