# papyron-util, the message base from the shell. Everything in src/util/ but main.cpp goes
# into papyron_util_lib, which the tests link too. It links the file layer, the code page 437
# table and the version header, nothing of the screen: its sources see only those headers and
# their own (through directories that hold nothing else), so an include of screen/, messages/,
# tools/ or shell/ fails to build.
find_package(CLI11 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)

file(GLOB PAPYRON_UTIL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/util/*.cpp)
list(FILTER PAPYRON_UTIL_SOURCES EXCLUDE REGEX ".*/src/util/main\\.cpp$")
add_library(papyron_util_lib STATIC ${PAPYRON_UTIL_SOURCES})
set(PAPYRON_UTIL_INCLUDE ${CMAKE_BINARY_DIR}/util_include)
file(MAKE_DIRECTORY ${PAPYRON_UTIL_INCLUDE})
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/util ${PAPYRON_UTIL_INCLUDE}/util SYMBOLIC)
target_include_directories(papyron_util_lib PUBLIC ${PAPYRON_UTIL_INCLUDE})
target_link_libraries(papyron_util_lib PUBLIC papyron_msgbase papyron_cp437 papyron_version
                      CLI11::CLI11 nlohmann_json::nlohmann_json PkgConfig::RE2)

add_executable(papyron-util ${CMAKE_SOURCE_DIR}/src/util/main.cpp)
target_link_libraries(papyron-util PRIVATE papyron_util_lib)
set_target_properties(papyron-util PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

if(PAPYRON_TESTS)
  target_link_libraries(papyron_tests PRIVATE papyron_util_lib)
  target_compile_definitions(papyron_tests PRIVATE PAPYRON_UTIL_BINARY="$<TARGET_FILE:papyron-util>")
  add_dependencies(papyron_tests papyron-util)
endif()
