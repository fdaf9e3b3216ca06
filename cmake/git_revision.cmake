# papyron_git_revision(VAR SOURCE_DIR): git describe of SOURCE_DIR's own checkout, or "" when
# it is not one (a source tree unpacked inside some other repository gets none) or git is
# missing. Used in script mode too, so it needs nothing of a project.
function(papyron_git_revision var source_dir)
  set(revision "")
  find_program(PAPYRON_GIT git)
  if(PAPYRON_GIT AND EXISTS "${source_dir}/.git")
    # No optional locks: a build must never hold the index lock of a checkout being committed to.
    execute_process(
      COMMAND "${PAPYRON_GIT}" --no-optional-locks describe --tags --always --dirty
      WORKING_DIRECTORY "${source_dir}"
      OUTPUT_VARIABLE revision
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET
      RESULT_VARIABLE git_status)
    if(NOT git_status EQUAL 0)
      set(revision "")
    endif()
  endif()
  set(${var} "${revision}" PARENT_SCOPE)
endfunction()
