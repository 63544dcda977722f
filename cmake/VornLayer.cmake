# vorn_layer(NAME ROOT [SOURCES DIR] [BELOW LOWER]): the static library NAME from every source
# below DIR (by default ROOT/NAME) that is not in a tests/ folder, and the test executable
# NAME_tests from every source in those tests/ folders. The library links only the layer LOWER directly below it (and through it the
# ones further down), so a call into a higher layer fails to link. Headers are included by their
# path below ROOT ("base/fobject.h").
# Every layer is linked whole: class records and start-up procedures register themselves from
# static initialisers in object files that nothing else may reference.
include(${CMAKE_CURRENT_LIST_DIR}/VornTests.cmake)

function(vorn_layer name root)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "SOURCES;BELOW" "")
  if(NOT arg_SOURCES)
    set(arg_SOURCES "${root}/${name}")
  endif()
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS "${arg_SOURCES}/*.cpp")
  set(lib_sources)
  set(test_sources)
  foreach(src IN LISTS all_sources)
    # Test modules and component modules are shared libraries of their own, built where the
    # layer adds them.
    if(src MATCHES "/testmodule/" OR src MATCHES "/scriptmodule/" OR src MATCHES "/velkormodule/")
      continue()
    endif()
    if(src MATCHES "/tests/")
      list(APPEND test_sources "${src}")
    else()
      list(APPEND lib_sources "${src}")
    endif()
  endforeach()
  add_library(${name} STATIC ${lib_sources})
  target_include_directories(${name} PUBLIC "${root}")
  target_link_libraries(${name} PUBLIC Threads::Threads)
  if(arg_BELOW)
    target_link_libraries(${name} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${arg_BELOW}>")
  endif()
  if(test_sources)
    add_executable(${name}_tests ${test_sources})
    target_link_libraries(${name}_tests PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>" testsupport GTest::gmock)
    # Optimising the assertion macros' expansions under the sanitizers costs most of the build's
    # time and buys the tests nothing: the code under test keeps the build type's optimisation.
    if(VORN_SANITIZE)
      target_compile_options(${name}_tests PRIVATE -O0)
    endif()
    vorn_add_tests(${name}_tests)
  endif()
endfunction()

# vorn_module_links_all(TARGET): a loadable module links every library it calls, so that a
# missing one fails at link time rather than at load. Clang's sanitizers put their runtime into
# the executable alone (which exports its symbols to the modules it loads), so under them the
# module's sanitizer calls stay open until load; GCC's runtime is a shared library the module
# links itself.
function(vorn_module_links_all target)
  if(NOT (VORN_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
