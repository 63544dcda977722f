# vorn_add_tests(TARGET): registers a GoogleTest executable with CTest as a few shards.
# Each shard is one process that runs its share of the tests (GoogleTest's own sharding), so a
# run costs little more than the tests themselves instead of one sanitizer start-up per test; a
# failing test is named in the shard's output. Suites whose name contains "X11" need a real X
# server: they run in an entry of their own against $DISPLAY (the test command starts Xvfb when
# none is set), one such entry at a time, while every other test runs headless.
set(VORN_TEST_SHARDS 6 CACHE STRING "Number of CTest entries each test executable is split into")

function(vorn_add_tests target)
  get_target_property(sources ${target} SOURCES)
  set(has_x11_suites OFF)
  foreach(src IN LISTS sources)
    file(STRINGS "${src}" x11_suites REGEX "^TEST(_F|_P)?\\([A-Za-z0-9_]*X11")
    if(x11_suites)
      set(has_x11_suites ON)
      break()
    endif()
  endforeach()

  # Tests run with a home folder of their own, so that nothing they do reaches the user's
  # settings, documents or trash.
  set(test_home "${CMAKE_BINARY_DIR}/test-home")
  file(MAKE_DIRECTORY "${test_home}")

  set(headless_filter)
  if(has_x11_suites)
    set(headless_filter "--gtest_filter=-*X11*")
    add_test(NAME ${target}.x11 COMMAND ${target} "--gtest_filter=*X11*")
    set_tests_properties(${target}.x11 PROPERTIES TIMEOUT 600 RESOURCE_LOCK vorn_x11_display
                         ENVIRONMENT "HOME=${test_home}")
  endif()

  math(EXPR last "${VORN_TEST_SHARDS} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${target}.${index} COMMAND ${target} ${headless_filter})
    set_tests_properties(${target}.${index} PROPERTIES TIMEOUT 600
                         ENVIRONMENT "GTEST_TOTAL_SHARDS=${VORN_TEST_SHARDS};GTEST_SHARD_INDEX=${index};HOME=${test_home}"
                         ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
  endforeach()
endfunction()
