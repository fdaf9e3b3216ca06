# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the staged tree of the Debian package, before the
# .deb is made: adds the package's copyright file and changelog, and takes out what Debian
# does not want in a binary package. A plain `cmake --install` never runs it.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/${CPACK_PAPYRON_DOCDIR}")
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The licence is the copyright file's; a second copy beside it is noise to Debian.
file(REMOVE "${doc}/LICENSE")
file(COPY "${CPACK_PAPYRON_PACKAGING_DIR}/copyright" DESTINATION "${doc}" FILE_PERMISSIONS ${readable})
execute_process(COMMAND gzip -9n -c "${CPACK_PAPYRON_PACKAGING_DIR}/changelog"
                OUTPUT_FILE "${doc}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD "${doc}/changelog.gz" PERMISSIONS ${readable})

# CPack has stripped the programs; the compiler's notes (.comment) go too.
file(GLOB programs "${root}/${CPACK_PAPYRON_BINDIR}/*")
foreach(program ${programs})
  execute_process(COMMAND "${CPACK_PAPYRON_STRIP}" --remove-section=.comment "${program}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
