# What `cmake --install` puts where, the manual pages, and the Debian package (CPack DEB).
# Only the programs, their manual pages and the documents are installed: the development
# tools, tests, benchmarks and fuzzers have no install rules.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/git_revision.cmake)

install(TARGETS papyron RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET papyron-util)
  install(TARGETS papyron-util RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The README installed is README.md without its parts about the source tree (marked in it),
# so that it names only files that are installed.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/installed/README.md
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/README.md -DOUT=${CMAKE_BINARY_DIR}/installed/README.md
          -P ${CMAKE_SOURCE_DIR}/cmake/installed_readme.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/installed_readme.cmake
  COMMENT "The installed README"
  VERBATIM)
add_custom_target(installed_readme ALL DEPENDS ${CMAKE_BINARY_DIR}/installed/README.md)
install(FILES ${CMAKE_BINARY_DIR}/installed/README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Shell completion for papyron-util, where Debian's bash-completion and zsh look for it.
if(TARGET papyron-util)
  install(FILES packaging/completion/papyron-util.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME papyron-util)
  install(FILES packaging/completion/_papyron-util
          DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
endif()

# Manual pages: docs/man/NAME.SECTION.scd becomes man/NAME.SECTION.gz in the build, compressed
# the way Debian wants them (gzip -9n: no name, no time stamp, so the same page gives the same
# bytes). Only the scdoc sources are kept in the repository.
find_program(PAPYRON_SCDOC scdoc)
file(GLOB PAPYRON_MAN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.scd)
if(PAPYRON_SCDOC)
  set(PAPYRON_MAN_PAGES "")
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
  foreach(source ${PAPYRON_MAN_SOURCES})
    get_filename_component(page ${source} NAME_WLE)
    if(NOT page MATCHES "\\.([1-9])$")
      message(WARNING "${source}: not NAME.SECTION.scd, left out")
      continue()
    endif()
    set(section ${CMAKE_MATCH_1})
    set(built ${CMAKE_BINARY_DIR}/man/${page})
    add_custom_command(
      OUTPUT ${built} ${built}.gz
      COMMAND sh -c "\"$0\" <\"$1\" >\"$2\" && gzip -9n <\"$2\" >\"$2.gz\""
              ${PAPYRON_SCDOC} ${source} ${built}
      DEPENDS ${source}
      COMMENT "Manual page ${page}"
      VERBATIM)
    list(APPEND PAPYRON_MAN_PAGES ${built}.gz)
    install(FILES ${built}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${PAPYRON_MAN_PAGES})
else()
  message(STATUS "scdoc not found: the manual pages are neither built nor installed")
endif()

# The Debian package. Its copyright file and changelog go only into the package (added to the
# staged tree by cmake/debian_staging.cmake), not into a plain `cmake --install`.
set(PAPYRON_MAINTAINER "The PAPYRON developers <papyron@example.org>"
    CACHE STRING "Maintainer of the Debian package: name <address>")

set(PAPYRON_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
set(PAPYRON_PACKAGE_PREFIX /usr)
# The copyright file's licence paragraph is LICENSE's permission text, indented, with "."
# for an empty line.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE PAPYRON_LICENSE_TEXT)
string(FIND "${PAPYRON_LICENSE_TEXT}" "Permission" permission_start)
string(SUBSTRING "${PAPYRON_LICENSE_TEXT}" ${permission_start} -1 PAPYRON_LICENSE_TEXT)
string(STRIP "${PAPYRON_LICENSE_TEXT}" PAPYRON_LICENSE_TEXT)
string(REPLACE "\n\n" "\n.\n" PAPYRON_LICENSE_TEXT "${PAPYRON_LICENSE_TEXT}")
string(REPLACE "\n" "\n " PAPYRON_LICENSE_TEXT " ${PAPYRON_LICENSE_TEXT}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${PAPYRON_PACKAGING_DIR}/copyright @ONLY)

# The changelog's one entry: this version, dated by the last commit (or SOURCE_DATE_EPOCH, or
# now, outside a checkout).
papyron_git_revision(revision ${CMAKE_SOURCE_DIR})
set(PAPYRON_REVISION_NOTE "")
set(PAPYRON_CHANGELOG_DATE "")
if(revision)
  set(PAPYRON_REVISION_NOTE ", built from revision ${revision}")
  execute_process(COMMAND ${PAPYRON_GIT} log -1 --format=%cD
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE PAPYRON_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
endif()
if(NOT PAPYRON_CHANGELOG_DATE)
  string(TIMESTAMP PAPYRON_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${PAPYRON_PACKAGING_DIR}/changelog @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME papyron)
set(CPACK_PACKAGE_VENDOR "The PAPYRON developers")
set(CPACK_PACKAGE_CONTACT "${PAPYRON_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${PAPYRON_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_staging.cmake)
set(CPACK_PAPYRON_PACKAGING_DIR ${PAPYRON_PACKAGING_DIR})
set(CPACK_PAPYRON_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_PAPYRON_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_PAPYRON_STRIP ${CMAKE_STRIP})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen mail manager for a bulletin board's message base")
# The long description as Debian shows it: lines under 80 columns, "." for an empty line.
set(CPACK_PACKAGE_DESCRIPTION [[
PAPYRON browses, views, writes, replies to, marks, finds and compresses the
messages of the flat two-file message base (pcplus.hdr and pcplus.msg) that a
bulletin board's communications program keeps on disk. It draws a fixed
80x25 PC text screen, with code page 437 glyphs and PC colours, in any modern
terminal, and has its own word-wrapping editor.]])
if(TARGET papyron-util)
  # (A bracket argument drops the newline right after its opening: two make one empty line.)
  string(APPEND CPACK_PACKAGE_DESCRIPTION [[


papyron-util does the sysop's jobs on the same base from the shell and from
timed events. It reads: list, show, search, export (text, mbox, lossless
JSON), stats, and a check whose exit status a cron job can act on. It
writes, under papyron's own lock: init (an empty base), post, import, mark,
purge, compress (with a backup), restore (a backup) and repair.]])
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PAPYRON_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

# What the package holds, to build before cpack without building the development tools.
add_custom_target(package_contents)
add_dependencies(package_contents papyron installed_readme)
foreach(part papyron-util man_pages)
  if(TARGET ${part})
    add_dependencies(package_contents ${part})
  endif()
endforeach()
