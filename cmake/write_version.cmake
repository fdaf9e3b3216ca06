# Script (cmake -P): writes the version header from src/version.h.in.
# In: SOURCE_DIR, OUTPUT, PROJECT_VERSION. configure_file leaves an unchanged header alone, so
# only a new revision recompiles what includes it.
include(${CMAKE_CURRENT_LIST_DIR}/git_revision.cmake)
papyron_git_revision(PAPYRON_REVISION "${SOURCE_DIR}")
configure_file("${SOURCE_DIR}/src/version.h.in" "${OUTPUT}" @ONLY)
