# Read by ctest (see SuiteTests.cmake): lists the program's suites once per build
# of it and adds one entry per suite. Expects exe, list, prefix, suffix, workdir,
# env and processors.
if(NOT EXISTS "${exe}")
  add_test("${prefix}.NOT_BUILT${suffix}" "${exe}")
  return()
endif()
if(NOT EXISTS "${list}" OR "${exe}" IS_NEWER_THAN "${list}")
  execute_process(COMMAND "${exe}" --gtest_list_tests
    WORKING_DIRECTORY "${workdir}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "listing the tests of ${exe} failed (${rc}):\n${out}\n${err}")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  set(suites "")
  foreach(line IN LISTS lines)
    # A suite line is "Suite." at the start of the line, a typed one followed by
    # "  # TypeParam = ..."; test lines are indented.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(NOT suite MATCHES "^DISABLED_")
        list(APPEND suites "${suite}")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  string(REPLACE ";" "\n" text "${suites}")
  file(WRITE "${list}" "${text}\n")
endif()
file(STRINGS "${list}" suites)
foreach(suite IN LISTS suites)
  set(name "${prefix}.${suite}${suffix}")
  add_test("${name}" "${exe}" "--gtest_filter=${suite}.*")
  set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${workdir}" PROCESSORS "${processors}")
  if(env)
    set_tests_properties("${name}" PROPERTIES ENVIRONMENT "${env}")
  endif()
endforeach()
