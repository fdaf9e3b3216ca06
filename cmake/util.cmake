# papyron-util, the message base from the shell. Everything in src/util/ but main.cpp goes
# into papyron_util_lib, which the tests link too.
find_package(CLI11 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)

file(GLOB PAPYRON_UTIL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/util/*.cpp)
list(FILTER PAPYRON_UTIL_SOURCES EXCLUDE REGEX ".*/src/util/main\\.cpp$")
add_library(papyron_util_lib STATIC ${PAPYRON_UTIL_SOURCES})
target_include_directories(papyron_util_lib PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(papyron_util_lib PUBLIC papyron_core CLI11::CLI11
                      nlohmann_json::nlohmann_json PkgConfig::RE2)
set(PAPYRON_UTIL_VERSION "${PROJECT_VERSION}")
if(NOT PAPYRON_UTIL_VERSION)
  set(PAPYRON_UTIL_VERSION "0.0-unreleased")
endif()
target_compile_definitions(papyron_util_lib PRIVATE PAPYRON_UTIL_VERSION="${PAPYRON_UTIL_VERSION}")

add_executable(papyron-util ${CMAKE_SOURCE_DIR}/src/util/main.cpp)
target_link_libraries(papyron-util PRIVATE papyron_util_lib)
set_target_properties(papyron-util PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

if(PAPYRON_TESTS)
  target_link_libraries(papyron_tests PRIVATE papyron_util_lib)
  target_compile_definitions(papyron_tests PRIVATE PAPYRON_UTIL_BINARY="$<TARGET_FILE:papyron-util>")
  add_dependencies(papyron_tests papyron-util)
endif()
