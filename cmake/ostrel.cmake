# ostrel_component(<name> [DEPS <target>...] [PRIVATE_DEPS <target>...])
#
# Builds the library ostrel_<name> from src/*.cpp with its headers under include/, and the
# test executable ostrel_<name>_tests from tests/*.cpp, registered with ctest under the label
# <name>. Test files whose name starts with "long_" go into ostrel_<name>_long_tests, built
# only with OSTREL_LONG_TESTS. With OSTREL_TEST_PER_FILE every test file is an executable of
# its own, ostrel_<name>_<stem>_test, which keeps a half-written file from holding up the rest.
# With OSTREL_TESTS off no test executable is made (the release tree of scripts/test).
set(OSTREL_WARNINGS -Wall -Wextra -Werror)
if(OSTREL_SANITIZE)
  # g++ 12 reports uninitialised reads inside the standard library that the sanitizers'
  # instrumentation makes it see; the warning stays on in the ordinary builds.
  list(APPEND OSTREL_WARNINGS -Wno-maybe-uninitialized)
endif()

# A test executable of the component being defined (uses target, name and ARG_TEST_DEPS of
# the caller); registered with ctest when run is ON.
macro(_ostrel_test_executable test_target run)
  add_executable(${test_target} ${ARGN})
  target_compile_options(${test_target} PRIVATE ${OSTREL_WARNINGS})
  target_include_directories(${test_target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${test_target} PRIVATE ${target} ${ARG_TEST_DEPS} GTest::gtest
                                               GTest::gmock GTest::gtest_main)
  if(${run})
    gtest_discover_tests(${test_target} DISCOVERY_MODE PRE_TEST
                         PROPERTIES LABELS ${name} TIMEOUT 600)
  endif()
endmacro()

function(ostrel_component name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  set(target ostrel_${name})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_compile_options(${target} PRIVATE ${OSTREL_WARNINGS})
    target_link_libraries(${target} PUBLIC fmt::fmt ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} INTERFACE fmt::fmt ${ARG_DEPS})
  endif()

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT OSTREL_TESTS)
    return()
  endif()
  if(OSTREL_TEST_PER_FILE)
    foreach(test_source IN LISTS tests)
      get_filename_component(stem ${test_source} NAME_WE)
      set(run ON)
      if(stem MATCHES "^long_" AND NOT OSTREL_LONG_TESTS)
        set(run OFF)
      endif()
      _ostrel_test_executable(${target}_${stem}_test ${run} ${test_source})
    endforeach()
  else()
    # One executable for the ordinary tests of a component and one for its long sweeps:
    # linking a sanitized executable costs far more than compiling a test file.
    set(short_tests "")
    set(long_tests "")
    foreach(test_source IN LISTS tests)
      get_filename_component(stem ${test_source} NAME_WE)
      if(stem MATCHES "^long_")
        list(APPEND long_tests ${test_source})
      else()
        list(APPEND short_tests ${test_source})
      endif()
    endforeach()
    if(short_tests)
      _ostrel_test_executable(${target}_tests ON ${short_tests})
    endif()
    if(long_tests AND OSTREL_LONG_TESTS)
      _ostrel_test_executable(${target}_long_tests ON ${long_tests})
    endif()
  endif()
endfunction()
