# `make package`: a Debian package of what `make install` installs (the
# programs, the nightly script, the help file, the man pages, the systemd
# units and the sample board), for /usr. Its dependencies are taken from the
# libraries the programs link (dpkg-shlibdeps); libansilove, which gleanview
# loads only to draw PNG pages, is recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glean-roll)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Glean Roll")
set(CPACK_PACKAGE_CONTACT "Glean Roll <sysop@glean-roll.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "leechers' lists and statistics of a DOS-era board's activity logs")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "leechers' lists and statistics of a DOS-era board's activity logs\n"
  "gleanrol writes the board's List of Leechings and its import file, gleanset\n"
  "edits its node records, gleantop keeps every transfer and call once in a\n"
  "store and makes leader boards, bulletins, a static web site and announcements\n"
  "of new uploads of it (also as a systemd service that follows the logs), and\n"
  "gleanview shows and exports display files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libansilove1")
# Only what is installed is built for the package, not every test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
