# ostrel_component(<name> [DEPS <target>...] [PRIVATE_DEPS <target>...])
#
# Builds the library ostrel_<name> from src/*.cpp with its headers under include/, and one
# test executable per tests/*.cpp, registered with ctest under the label <name>. Test
# files whose name starts with "long_" are registered only with OSTREL_LONG_TESTS.
set(OSTREL_WARNINGS -Wall -Wextra -Werror)
if(OSTREL_SANITIZE)
  # g++ 12 reports uninitialised reads inside the standard library that the sanitizers'
  # instrumentation makes it see; the warning stays on in the ordinary builds.
  list(APPEND OSTREL_WARNINGS -Wno-maybe-uninitialized)
endif()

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
  foreach(test_source IN LISTS tests)
    get_filename_component(stem ${test_source} NAME_WE)
    set(test_target ${target}_${stem}_test)
    add_executable(${test_target} ${test_source})
    target_compile_options(${test_target} PRIVATE ${OSTREL_WARNINGS})
    target_include_directories(${test_target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_link_libraries(${test_target} PRIVATE ${target} ${ARG_TEST_DEPS} GTest::gtest
                                                 GTest::gmock GTest::gtest_main)
    if(stem MATCHES "^long_" AND NOT OSTREL_LONG_TESTS)
      continue()
    endif()
    gtest_discover_tests(${test_target} DISCOVERY_MODE PRE_TEST
                         PROPERTIES LABELS ${name} TIMEOUT 600)
  endforeach()
endfunction()
