# The Debian package (`make package`): both programs, their man pages and the sample data under
# share/tolvenar, with the shared libraries they need declared as dependencies. The version is
# the project's own. The programs look for the sample data where they are installed, so the
# package installs under the prefix the build was configured with (/usr for `make package`).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvenar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the TOLVENAR developers")
set(CPACK_PACKAGE_CONTACT "the TOLVENAR developers <tolvenar@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "daily Bible-reading plan on one terminal screen")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A small terminal program for one person who follows a daily Bible-reading plan. It shows\n"
    "one framed screen for the day: the date, a heading and a short daily text, and the next\n"
    "reading of the plan. tolvenar-data sets up a reading folder and makes and checks the\n"
    "data files.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tolvenar_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
include(CPack)
