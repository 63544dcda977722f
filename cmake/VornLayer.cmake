# vorn_layer(NAME DIR): a static library from every source below DIR that is not in a
# tests/ folder, and the test executable NAME_tests from every source in those tests/ folders.
# Executables link a layer whole: class records and start-up procedures register themselves
# from static initialisers in object files that nothing else may reference.
function(vorn_layer name dir)
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(lib_sources)
  set(test_sources)
  foreach(src IN LISTS all_sources)
    # Test modules are shared libraries of their own, built where the layer adds them.
    if(src MATCHES "/testmodule/")
      continue()
    endif()
    if(src MATCHES "/tests/")
      list(APPEND test_sources "${src}")
    else()
      list(APPEND lib_sources "${src}")
    endif()
  endforeach()
  add_library(${name} STATIC ${lib_sources})
  target_include_directories(${name} PUBLIC "${dir}")
  target_link_libraries(${name} PUBLIC Threads::Threads)
  if(test_sources)
    add_executable(${name}_tests ${test_sources})
    target_link_libraries(${name}_tests PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>" testsupport GTest::gmock)
    target_compile_definitions(${name}_tests PRIVATE VORN_TEST_DATA_DIR="${dir}")
    # Tests run with a home folder of their own, so that nothing they do reaches the user's
    # settings, documents or trash.
    set(test_home "${CMAKE_BINARY_DIR}/test-home")
    file(MAKE_DIRECTORY "${test_home}")
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ENVIRONMENT "HOME=${test_home}")
  endif()
endfunction()
