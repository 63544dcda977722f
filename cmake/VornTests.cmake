# vorn_add_tests(TARGET [SHARDS N]): registers a GoogleTest executable with CTest as N shards
# (by default VORN_TEST_SHARDS).
# Each shard is one process that runs its share of the tests (GoogleTest's own sharding), so a
# run costs little more than the tests themselves instead of one sanitizer start-up per test; a
# failing test is named in the shard's output. Suites whose name contains "X11" need a real X
# server: they run in an entry of their own against $DISPLAY (the test command starts Xvfb when
# none is set), one such entry at a time, while every other test runs headless. Every test
# executable gives itself a private home and temporary folder (the testsupport main).
set(VORN_TEST_SHARDS 6 CACHE STRING "Number of CTest entries each test executable is split into")

function(vorn_add_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SHARDS" "")
  set(shards ${VORN_TEST_SHARDS})
  if(arg_SHARDS)
    set(shards ${arg_SHARDS})
  endif()
  get_target_property(sources ${target} SOURCES)
  set(has_x11_suites OFF)
  foreach(src IN LISTS sources)
    file(STRINGS "${src}" x11_suites REGEX "^TEST(_F|_P)?\\([A-Za-z0-9_]*X11")
    if(x11_suites)
      set(has_x11_suites ON)
      break()
    endif()
  endforeach()

  set(headless_filter)
  if(has_x11_suites)
    set(headless_filter "--gtest_filter=-*X11*")
    add_test(NAME ${target}.x11 COMMAND ${target} "--gtest_filter=*X11*")
    set_tests_properties(${target}.x11 PROPERTIES TIMEOUT 600 RESOURCE_LOCK vorn_x11_display)
  endif()

  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${target}.${index} COMMAND ${target} ${headless_filter})
    set_tests_properties(${target}.${index} PROPERTIES TIMEOUT 600
                         ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
                         ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
  endforeach()
endfunction()
