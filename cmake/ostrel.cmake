# ostrel_component(<name> [DEPS <target>...] [PRIVATE_DEPS <target>...])
#
# Builds the library ostrel_<name> from src/*.cpp with its headers under include/, and the
# test executable ostrel_<name>_tests from tests/*.cpp, registered with ctest under the label
# <name>. The tests that start threads are labelled "threads" too, which the ThreadSanitizer
# build runs, in one of two ways: the test files in tests/threads/ go into
# ostrel_<name>_thread_tests, labelled <name>-threads (a discovered test takes a single label
# value, and ctest matches labels as patterns, so "-L <name>" and "-L threads" both find
# them); THREAD_TESTS takes Google Test filters (Suite.Name, wildcards allowed) of threaded
# tests inside the ordinary executable. With OSTREL_THREAD_TESTS_ONLY (that build) only the
# executables that hold threaded tests are made, and register only those tests. Test files
# whose name starts with "long_" go into ostrel_<name>_long_tests, built only with
# OSTREL_LONG_TESTS. With OSTREL_TEST_PER_FILE every test file is an executable of its own,
# ostrel_<name>_<stem>_test (ostrel_<name>_threads_<stem>_test for a threaded one), which
# keeps a half-written file from holding up the rest. With OSTREL_TESTS off no test
# executable is made (the release tree of scripts/test). TEST_FOLDERS names the folders under
# tests/ whose test files join the ordinary ones, for a component whose tests sit by area; a
# test file's name stays unique across them.
set(OSTREL_WARNINGS -Wall -Wextra -Werror)
if(OSTREL_SANITIZE OR OSTREL_SANITIZE_THREADS)
  # g++ 12 reports uninitialised reads inside the standard library that the sanitizers'
  # instrumentation (ThreadSanitizer's too) makes it see; the warning stays on in the
  # ordinary builds.
  list(APPEND OSTREL_WARNINGS -Wno-maybe-uninitialized)
endif()

# A test executable of the component being defined (uses target, name and ARG_TEST_DEPS of
# the caller); registered with ctest when run is ON.
macro(_ostrel_test_executable test_target run)
  if(NOT OSTREL_THREAD_TESTS_ONLY OR ARG_THREAD_TESTS)
    add_executable(${test_target} ${ARGN})
    target_compile_options(${test_target} PRIVATE ${OSTREL_WARNINGS})
    target_include_directories(${test_target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_link_libraries(${test_target} PRIVATE ${target} ${ARG_TEST_DEPS} GTest::gtest
                                                 GTest::gmock GTest::gtest_main)
    if(${run})
      if(ARG_THREAD_TESTS)
        list(JOIN ARG_THREAD_TESTS ":" thread_filter)
        gtest_discover_tests(${test_target} DISCOVERY_MODE PRE_TEST TEST_FILTER ${thread_filter}
                             TEST_LIST ${test_target}_THREAD_TESTS
                             PROPERTIES LABELS ${name} TIMEOUT 600)
        # The discovery flattens a list given as a property, so the second label is added
        # by a script that ctest runs after the discovered tests are defined.
        set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${test_target}_thread_labels.cmake)
        file(WRITE ${label_script}
             "foreach(test IN LISTS ${test_target}_THREAD_TESTS)\n"
             "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${name};threads\")\n"
             "endforeach()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
        set_property(GLOBAL APPEND PROPERTY OSTREL_THREAD_TEST_TARGETS ${test_target})
        if(NOT OSTREL_THREAD_TESTS_ONLY)
          gtest_discover_tests(${test_target} DISCOVERY_MODE PRE_TEST
                               TEST_FILTER "-${thread_filter}"
                               PROPERTIES LABELS ${name} TIMEOUT 600)
        endif()
      else()
        gtest_discover_tests(${test_target} DISCOVERY_MODE PRE_TEST
                             PROPERTIES LABELS ${name} TIMEOUT 600)
      endif()
    endif()
  endif()
endmacro()

# An executable of the test files in tests/threads/: every test in it starts threads.
macro(_ostrel_thread_test_executable test_target)
  add_executable(${test_target} ${ARGN})
  target_compile_options(${test_target} PRIVATE ${OSTREL_WARNINGS})
  target_include_directories(${test_target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${test_target} PRIVATE ${target} ${ARG_TEST_DEPS} GTest::gtest
                                               GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${test_target} DISCOVERY_MODE PRE_TEST
                       PROPERTIES LABELS ${name}-threads TIMEOUT 600)
  set_property(GLOBAL APPEND PROPERTY OSTREL_THREAD_TEST_TARGETS ${test_target})
endmacro()

function(ostrel_component name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;THREAD_TESTS;TEST_FOLDERS" ${ARGN})
  set(target ostrel_${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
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
  foreach(folder IN LISTS ARG_TEST_FOLDERS)
    file(GLOB folder_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder}/*.cpp)
    list(APPEND tests ${folder_tests})
  endforeach()
  if(NOT OSTREL_TESTS)
    return()
  endif()
  file(GLOB thread_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/threads/*.cpp)
  if(OSTREL_TEST_PER_FILE)
    foreach(test_source IN LISTS thread_tests)
      get_filename_component(stem ${test_source} NAME_WE)
      _ostrel_thread_test_executable(${target}_threads_${stem}_test ${test_source})
    endforeach()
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
    if(thread_tests)
      _ostrel_thread_test_executable(${target}_thread_tests ${thread_tests})
    endif()
    if(long_tests AND OSTREL_LONG_TESTS AND NOT OSTREL_THREAD_TESTS_ONLY)
      _ostrel_test_executable(${target}_long_tests ON ${long_tests})
    endif()
  endif()
endfunction()
