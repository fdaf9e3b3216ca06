# The version header, generated/version.h: papyron_version from project(), papyron_revision from
# git. Written at configure time, and again before every build so that the revision follows new
# commits (cheap: one git call, and the header is rewritten only when it changes).
# Targets that show the version link papyron_version.
set(PAPYRON_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(PAPYRON_VERSION_ARGS
  -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
  -DOUTPUT=${PAPYRON_GENERATED_DIR}/version.h
  -DPROJECT_VERSION=${PROJECT_VERSION}
  -P ${CMAKE_SOURCE_DIR}/cmake/write_version.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} ${PAPYRON_VERSION_ARGS})
add_custom_target(papyron_version_header
  COMMAND ${CMAKE_COMMAND} ${PAPYRON_VERSION_ARGS}
  BYPRODUCTS ${PAPYRON_GENERATED_DIR}/version.h
  VERBATIM)
add_library(papyron_version INTERFACE)
target_include_directories(papyron_version INTERFACE ${PAPYRON_GENERATED_DIR})
add_dependencies(papyron_version papyron_version_header)
