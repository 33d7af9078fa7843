# Unity batches: a target's sources are compiled ZONE_UNITY_BATCH at a time in
# one translation unit, which saves parsing the same headers once per file.
# A file that cannot share a batch is named in cmake/UnitySkip.cmake; a name
# clash between two files is better fixed by renaming (cmake/unity_clashes.py
# lists the file-local functions that share a name within a target).
include(${CMAKE_CURRENT_LIST_DIR}/UnitySkip.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/SuiteTests.cmake)

function(zone_unity target)
  if(NOT ZONE_UNITY)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE" AND NOT ZONE_UNITY_TESTS)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZONE_UNITY_BATCH})
  # A batch includes its test files, so gcc takes a fixture in a file's unnamed
  # namespace for one in a header, which it would be only in a batch.
  if(type STREQUAL "EXECUTABLE" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(src ${sources})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    if(rel IN_LIST ZONE_UNITY_SKIP)
      set_property(SOURCE ${src} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# zone_library(name [deps...]): one static library per subsystem folder, made of
# every .cpp below the folder. A folder without sources yet is an interface
# library, so the chain of dependencies stays the same as the code grows.
function(zone_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/${name}/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    zone_unity(${name})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    if(ARGN)
      target_link_libraries(${name} PUBLIC ${ARGN})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    if(ARGN)
      target_link_libraries(${name} INTERFACE ${ARGN})
    endif()
  endif()
endfunction()

# zone_test(name dir lib...): one test executable from every .cpp in tests/<dir>.
function(zone_test dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${dir}_tests ${sources})
  zone_unity(${dir}_tests)
  # A test program's own code is mostly gtest's macros, which compile in about
  # a third of the time unoptimized; the code under test keeps the tree's level.
  if(ZONE_TESTS_O0)
    target_compile_options(${dir}_tests PRIVATE -O0)
  endif()
  target_link_libraries(${dir}_tests PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${dir}_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  # An end-to-end test runs a whole server beside its peers and clients for
  # seconds, mostly waiting on the game's own timers (about a tenth of a core):
  # one entry per test, one job. Unit tests take milliseconds and a core while
  # they run: one process per suite, two jobs. `./zone.sh test` runs ctest
  # with twice the cores as jobs.
  if(dir STREQUAL "e2e")
    gtest_discover_tests(${dir}_tests
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "ZONE_BUILD_DIR=${CMAKE_BINARY_DIR}"
                 PROCESSORS 1)
  else()
    zone_suite_tests(${dir}_tests PREFIX ${dir} PROCESSORS 2 ENVIRONMENT "ZONE_BUILD_DIR=${CMAKE_BINARY_DIR}")
  endif()
endfunction()
