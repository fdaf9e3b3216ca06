# Script (cmake -P): writes the version header from src/version.h.in.
# In: SOURCE_DIR, OUTPUT, PROJECT_VERSION. The revision is that of SOURCE_DIR's own checkout,
# so a source tree unpacked inside some other repository gets none. configure_file leaves an
# unchanged header alone, so only a new revision recompiles what includes it.
set(PAPYRON_REVISION "")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE AND EXISTS "${SOURCE_DIR}/.git")
  # No optional locks: a build must never hold the index lock of a checkout being committed to.
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" --no-optional-locks describe --tags --always --dirty
    WORKING_DIRECTORY "${SOURCE_DIR}"
    OUTPUT_VARIABLE PAPYRON_REVISION
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
    RESULT_VARIABLE git_status)
  if(NOT git_status EQUAL 0)
    set(PAPYRON_REVISION "")
  endif()
endif()
configure_file("${SOURCE_DIR}/src/version.h.in" "${OUTPUT}" @ONLY)
