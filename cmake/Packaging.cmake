# The release date, and what an install holds beside the programs, their man pages and the
# sample data: the bash completion of the data tool and, outside the Debian package (which
# takes its copyright file from debian/), the licence.
#
# The release date is the date of the top entry of debian/changelog, the one place it is
# written, taken as dpkg takes it: SOURCE_DATE_EPOCH as given (dpkg-buildpackage sets it from
# that entry), else that entry's own date. Never the time of a commit or of a file, so every
# checkout and every tarball of the same sources, whoever owns them, gives the same pages. The
# upstream tarball has no debian/: its man pages carry the date already (`make dist`), and
# TOLVENAR_RELEASE_DATE is empty.

set(TOLVENAR_RELEASE_DATE "")
set(TOLVENAR_CHANGELOG ${PROJECT_SOURCE_DIR}/debian/changelog)
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(TOLVENAR_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
elseif(EXISTS ${TOLVENAR_CHANGELOG})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TOLVENAR_CHANGELOG})
  # The trailer line: " -- NAME <ADDRESS>  Sat, 26 Dec 2026 02:20:00 +0000".
  file(STRINGS ${TOLVENAR_CHANGELOG} trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${trailer}")
  execute_process(COMMAND env LC_ALL=C date -u -d "${changelog_date}" +%s
                  OUTPUT_VARIABLE TOLVENAR_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE date_failed ERROR_QUIET)
  if(date_failed OR changelog_date STREQUAL "")
    message(FATAL_ERROR "debian/changelog: no date in the trailer line of its top entry")
  endif()
endif()
if(DEFINED TOLVENAR_SOURCE_DATE_EPOCH)
  if(NOT TOLVENAR_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${TOLVENAR_SOURCE_DATE_EPOCH}")
  endif()
  # string(TIMESTAMP) reads the time from SOURCE_DATE_EPOCH.
  set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${TOLVENAR_SOURCE_DATE_EPOCH})
  string(TIMESTAMP TOLVENAR_RELEASE_DATE "%Y-%m-%d" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
endif()

# Where bash-completion looks for the completion of a command it has not loaded yet.
install(FILES ${PROJECT_SOURCE_DIR}/completions/tolvenar-data.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tolvenar-data)

if(NOT TOLVENAR_PACKAGE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
