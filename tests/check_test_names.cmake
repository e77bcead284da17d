# Fails when a CTest name holds anything but letters, digits, "_", "." and "/": a name made from
# a printed parameter (its bytes, an address) changes from build to build and cannot be named in
# a filter or a report.
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} -N WORKING_DIRECTORY ${BUILD_DIR}
  OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "ctest -N failed in ${BUILD_DIR}")
endif()
# Brackets and semicolons would break the list into wrong lines: they are no name's anyway.
string(REGEX REPLACE "[][;\\]" "?" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(count 0)
set(bad "")
foreach(line IN LISTS lines)
  if(line MATCHES "^ *Test +#[0-9]+: (.*)$")
    set(name "${CMAKE_MATCH_1}")
    math(EXPR count "${count} + 1")
    if(NOT name MATCHES "^[A-Za-z0-9_./]+$")
      string(APPEND bad "\n  ${name}")
    endif()
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "ctest -N listed no tests in ${BUILD_DIR}")
endif()
if(bad)
  message(FATAL_ERROR "test names that are not stable:${bad}")
endif()
message(STATUS "${count} test names checked")
