# Runs one golden case; see add_golden_test in CMakeLists.txt.
cmake_minimum_required(VERSION 3.20)
string(REPLACE "<arg>" ";" ARGS "${ARGS}")
execute_process(
  COMMAND ${PROGRAM} ${ARGS}
  WORKING_DIRECTORY ${WORKDIR}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE status)

if(NOT err STREQUAL "")
  message(FATAL_ERROR "standard error must stay empty, got:\n${err}")
endif()
if(NOT status STREQUAL "${STATUS}")
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}; output:\n${out}")
endif()

# Generated folder uuids differ on every run: number them by first appearance.
set(uuid_re "[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]-[0-9a-f][0-9a-f][0-9a-f][0-9a-f]-4[0-9a-f][0-9a-f][0-9a-f]-[89ab][0-9a-f][0-9a-f][0-9a-f]-[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]")
set(n 0)
while(TRUE)
  string(REGEX MATCH "${uuid_re}" uuid "${out}")
  if(uuid STREQUAL "")
    break()
  endif()
  math(EXPR n "${n} + 1")
  string(REPLACE "${uuid}" "<uuid-${n}>" out "${out}")
endwhile()

file(READ ${EXPECTED} expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "document differs from ${EXPECTED}\n--- got:\n${out}\n--- expected:\n${expected}")
endif()
