# The floors of the full-screen program, one static library each: screen, editor, messages,
# tools, shell (msgbase and papyron-util have their own files). A floor's sources see their own
# headers through a directory that holds nothing but their folder, and the floors below through
# the libraries they link, so an include of a floor above does not build.
#
#   papyron_floor(NAME FOLDER SOURCES... BELOW floors...)
function(papyron_floor name folder)
  cmake_parse_arguments(FLOOR "" "" "SOURCES;BELOW" ${ARGN})
  add_library(${name} STATIC ${FLOOR_SOURCES})
  set(include_dir ${CMAKE_BINARY_DIR}/floor_include/${folder})
  file(MAKE_DIRECTORY ${include_dir})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${include_dir}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${include_dir})
  target_link_libraries(${name} PUBLIC ${FLOOR_BELOW})
  set_property(GLOBAL APPEND PROPERTY PAPYRON_FLOOR_LIBRARIES ${name})
endfunction()

function(papyron_floor_sources out folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# The screen sees of the file layer only the clock's reading it hands out (msgbase/date_time.h).
set(PAPYRON_DATE_TIME_INCLUDE ${CMAKE_BINARY_DIR}/date_time_include)
file(MAKE_DIRECTORY ${PAPYRON_DATE_TIME_INCLUDE}/msgbase)
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/msgbase/date_time.h
     ${PAPYRON_DATE_TIME_INCLUDE}/msgbase/date_time.h SYMBOLIC)
add_library(papyron_date_time INTERFACE)
target_include_directories(papyron_date_time INTERFACE ${PAPYRON_DATE_TIME_INCLUDE})

set(CURSES_NEED_NCURSES TRUE)
set(CURSES_NEED_WIDE TRUE)
find_package(Curses REQUIRED)

papyron_floor_sources(PAPYRON_SCREEN_SOURCES screen)
list(FILTER PAPYRON_SCREEN_SOURCES EXCLUDE REGEX ".*/src/screen/cp437\\.cpp$")
papyron_floor(papyron_screen screen SOURCES ${PAPYRON_SCREEN_SOURCES}
              BELOW papyron_cp437 papyron_date_time ${CURSES_LIBRARIES})
target_include_directories(papyron_screen PRIVATE ${CURSES_INCLUDE_DIRS})  # terminal_* only

papyron_floor_sources(PAPYRON_EDITOR_SOURCES editor)
papyron_floor(papyron_editor editor SOURCES ${PAPYRON_EDITOR_SOURCES} BELOW papyron_screen)

papyron_floor_sources(PAPYRON_MESSAGES_SOURCES messages)
papyron_floor(papyron_messages messages SOURCES ${PAPYRON_MESSAGES_SOURCES}
              BELOW papyron_editor papyron_msgbase)

papyron_floor_sources(PAPYRON_TOOLS_SOURCES tools)
papyron_floor(papyron_tools tools SOURCES ${PAPYRON_TOOLS_SOURCES}
              BELOW papyron_messages papyron_version)

papyron_floor_sources(PAPYRON_SHELL_SOURCES shell)
list(FILTER PAPYRON_SHELL_SOURCES EXCLUDE REGEX ".*/src/shell/main\\.cpp$")
papyron_floor(papyron_shell shell SOURCES ${PAPYRON_SHELL_SOURCES} BELOW papyron_tools)
find_package(CLI11 REQUIRED)
target_link_libraries(papyron_shell PRIVATE CLI11::CLI11)  # the command line (command_line.cpp)

# Everything but main(), so the program, tests, benchmarks and fuzzers link the same code.
add_library(papyron_core INTERFACE)
target_link_libraries(papyron_core INTERFACE papyron_shell)
