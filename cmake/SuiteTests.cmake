# zone_suite_tests(target PREFIX p [SUFFIX s] [PROCESSORS n] [ENVIRONMENT k=v...]):
# one ctest entry per test suite of a gtest program ("p.Suite" + s), running
# `program --gtest_filter=Suite.*`. A unit test takes milliseconds and a sanitized
# process a few hundred to start and end (relocations, the sanitizers' set-up, the
# leak scan), so one process per test spent most of the tests stage starting
# programs. The suites are listed when ctest starts (as gtest_discover_tests'
# PRE_TEST mode does), again only after the program was rebuilt.
function(zone_suite_tests target)
  cmake_parse_arguments(arg "" "PREFIX;SUFFIX;PROCESSORS" "ENVIRONMENT" ${ARGN})
  if(NOT arg_PROCESSORS)
    set(arg_PROCESSORS 1)
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}${arg_SUFFIX}_suites")
  file(GENERATE OUTPUT "${base}.cmake" CONTENT "\
set(exe [==[$<TARGET_FILE:${target}>]==])
set(list [==[${base}.txt]==])
set(prefix [==[${arg_PREFIX}]==])
set(suffix [==[${arg_SUFFIX}]==])
set(workdir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(env [==[${arg_ENVIRONMENT}]==])
set(processors ${arg_PROCESSORS})
include([==[${ZONE_SUITE_TESTS_IMPL}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}.cmake")
endfunction()

set(ZONE_SUITE_TESTS_IMPL ${CMAKE_CURRENT_LIST_DIR}/SuiteTestsAdd.cmake)
