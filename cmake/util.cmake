# papyron-util, the message base from the shell. Everything in src/util/ but main.cpp goes
# into papyron_util_lib, which the tests link too. It links the file layer, the code page 437
# table and the version header, nothing of the screen: its sources see only those headers and
# their own (through directories that hold nothing else), so an include of screen/, messages/,
# tools/ or shell/ fails to build.
find_package(CLI11 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
find_package(Threads REQUIRED)

# RE2 from its archive where Debian ships one: each command is a short process, and loading
# and relocating the shared RE2 and the C++ library it needs was about a third of its start.
find_library(PAPYRON_RE2_ARCHIVE NAMES libre2.a)
if(PAPYRON_RE2_ARCHIVE)
  add_library(papyron_re2 INTERFACE)
  target_include_directories(papyron_re2 INTERFACE ${RE2_INCLUDE_DIRS})
  target_link_libraries(papyron_re2 INTERFACE ${PAPYRON_RE2_ARCHIVE} Threads::Threads)
else()
  add_library(papyron_re2 INTERFACE)
  target_link_libraries(papyron_re2 INTERFACE PkgConfig::RE2)
endif()

file(GLOB PAPYRON_UTIL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/util/*.cpp)
list(FILTER PAPYRON_UTIL_SOURCES EXCLUDE REGEX ".*/src/util/main\\.cpp$")
add_library(papyron_util_lib STATIC ${PAPYRON_UTIL_SOURCES})
set(PAPYRON_UTIL_INCLUDE ${CMAKE_BINARY_DIR}/util_include)
file(MAKE_DIRECTORY ${PAPYRON_UTIL_INCLUDE})
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/util ${PAPYRON_UTIL_INCLUDE}/util SYMBOLIC)
target_include_directories(papyron_util_lib PUBLIC ${PAPYRON_UTIL_INCLUDE})
target_link_libraries(papyron_util_lib PUBLIC papyron_msgbase papyron_cp437 papyron_version
                      CLI11::CLI11 nlohmann_json::nlohmann_json papyron_re2)

add_executable(papyron-util ${CMAKE_SOURCE_DIR}/src/util/main.cpp)
target_link_libraries(papyron-util PRIVATE papyron_util_lib)
set_target_properties(papyron-util PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# The C++ library linked in as well, so that the program loads only the C library: its start
# (the --version of every small command) went from about 5.3 ms to 3.6 ms. Not with the
# sanitizers or the fuzzers, whose run-times want the shared one.
if(PAPYRON_RE2_ARCHIVE AND NOT PAPYRON_SANITIZE AND NOT PAPYRON_FUZZ)
  target_link_options(papyron-util PRIVATE -static-libstdc++ -static-libgcc)
endif()

if(PAPYRON_TESTS)
  target_link_libraries(papyron_tests PRIVATE papyron_util_lib)
  target_compile_definitions(papyron_tests PRIVATE PAPYRON_UTIL_BINARY="$<TARGET_FILE:papyron-util>")
  add_dependencies(papyron_tests papyron-util)
endif()
