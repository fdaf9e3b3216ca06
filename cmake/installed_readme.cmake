# Writes the README that is installed: README.md without the parts that only make sense in
# the source tree (between "<!-- source -->" and "<!-- /source -->"), and with the lines
# given as "<!-- installed: TEXT -->" in their place, so that it names only installed files.
# Run as cmake -DIN=README.md -DOUT=build/README.md -P installed_readme.cmake.
cmake_minimum_required(VERSION 3.20)
file(READ ${IN} text)
# Each block is cut alone: one regular expression would also take the text between two.
set(stripped "")
set(rest "${text}")
while(TRUE)
  string(FIND "${rest}" "<!-- source -->" start)
  if(start EQUAL -1)
    string(APPEND stripped "${rest}")
    break()
  endif()
  string(SUBSTRING "${rest}" 0 ${start} before)
  string(APPEND stripped "${before}")
  string(FIND "${rest}" "<!-- /source -->\n" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${IN}: a <!-- source --> block without its end")
  endif()
  math(EXPR after "${end} + 17")
  string(SUBSTRING "${rest}" ${after} -1 rest)
endwhile()
string(REGEX REPLACE "<!-- installed: ([^\n]*) -->" "\\1" stripped "${stripped}")
file(WRITE ${OUT} "${stripped}")
