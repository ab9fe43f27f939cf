# Tests of a Windows build. In a cross build they run under wine through
# tests/wine/run.sh, each build tree in its own wine prefixes:
#   - console programs (the scripted-backend tests) side by side, no display;
#   - windowed programs (the Win32 backend's tests) one at a time, each on its
#     own Xvfb display (DISPLAY is set for the program) and its own wine session.
# The fixture tests wine.prefix / wine.prefix-gui create the prefixes once
# before the tests that need them, and wine.end-sessions ends every wine
# process of the build tree afterwards, so nothing stays running.
#
#   morvane_wine_test(<name> <source>...)
#     A test executable of the Win32 backend: <name> is built from the sources
#     with GoogleTest (gtest_main, gmock), the program's code, host_win32 and
#     the program's resources, and runs as the windowed test win32.<name>
#     (label gui). Add libraries with target_link_libraries(<name> PRIVATE ...),
#     test properties with set_tests_properties(win32.<name> ...).
#
#   morvane_wine_test_at_dpi(<name> <dpi>...)
#     Runs the test executable <name> of morvane_wine_test once more at each
#     display scale given in dots per inch (144 is 150 %), as the windowed test
#     win32.<name>.<dpi>dpi, in a session of the GUI prefix at that scale.
#     Every run of <name> finds the DPI it was started for in the environment
#     variable MORVANE_TEST_DPI, 96 for win32.<name>.
#
#   morvane_wine_console_test(<test name> <target> [<args>...])
#     Runs a console test program (no display) as one test.
#
# In a native Windows build the same tests run the programs directly.

if(CMAKE_CROSSCOMPILING)
  get_filename_component(MORVANE_WINE_RUNNER "${PROJECT_SOURCE_DIR}/tests/wine/run.sh" ABSOLUTE)
endif()

# Properties every test run under wine needs; a cross build only.
function(morvane_wine_requires test fixture)
  if(CMAKE_CROSSCOMPILING)
    set_property(GLOBAL APPEND PROPERTY MORVANE_WINE_FIXTURES_USED ${fixture})
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${fixture})
    set_property(TEST ${test} APPEND PROPERTY LABELS wine)
  endif()
endfunction()

function(morvane_wine_console_test test target)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${test} COMMAND ${MORVANE_WINE_RUNNER} $<TARGET_FILE:${target}> ${ARGN})
  else()
    add_test(NAME ${test} COMMAND ${target} ${ARGN})
  endif()
  morvane_wine_requires(${test} wine)
endfunction()

function(morvane_wine_test name)
  if(NOT ARGN)
    message(FATAL_ERROR "morvane_wine_test(${name}): no sources")
  endif()
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE morvane_program host_win32 morvane_resources GTest::gmock GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME win32.${name} COMMAND ${MORVANE_WINE_RUNNER} --gui $<TARGET_FILE:${name}>)
  else()
    add_test(NAME win32.${name} COMMAND ${name})
  endif()
  # One windowed test at a time: the runner would wait for the previous one
  # anyway; the lock keeps ctest from spending a parallel slot on the wait.
  set_tests_properties(win32.${name} PROPERTIES LABELS gui RESOURCE_LOCK wine_gui TIMEOUT 300
    ENVIRONMENT MORVANE_TEST_DPI=96)
  morvane_wine_requires(win32.${name} wine_gui)
endfunction()

function(morvane_wine_test_at_dpi name)
  foreach(dpi IN LISTS ARGN)
    set(test win32.${name}.${dpi}dpi)
    if(CMAKE_CROSSCOMPILING)
      add_test(NAME ${test} COMMAND ${MORVANE_WINE_RUNNER} --gui --dpi ${dpi} $<TARGET_FILE:${name}>)
    else()
      add_test(NAME ${test} COMMAND ${name})
    endif()
    set_tests_properties(${test} PROPERTIES LABELS gui RESOURCE_LOCK wine_gui TIMEOUT 300
      ENVIRONMENT MORVANE_TEST_DPI=${dpi})
    morvane_wine_requires(${test} wine_gui)
  endforeach()
endfunction()

# Call once, after every wine test is added, in the directory of tests/: adds
# the set-up and clean-up tests of the fixtures that the tests use.
function(morvane_wine_fixtures)
  if(NOT CMAKE_CROSSCOMPILING)
    return()
  endif()
  get_property(used GLOBAL PROPERTY MORVANE_WINE_FIXTURES_USED)
  if(NOT used)
    return()
  endif()
  list(REMOVE_DUPLICATES used)
  foreach(fixture IN LISTS used)
    if(fixture STREQUAL "wine")
      add_test(NAME wine.prefix COMMAND ${MORVANE_WINE_RUNNER} --setup ${CMAKE_BINARY_DIR})
      set(setup wine.prefix)
    else()
      add_test(NAME wine.prefix-gui COMMAND ${MORVANE_WINE_RUNNER} --setup ${CMAKE_BINARY_DIR} gui)
      set(setup wine.prefix-gui)
    endif()
    set_tests_properties(${setup} PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 600 LABELS wine)
  endforeach()
  add_test(NAME wine.end-sessions COMMAND ${MORVANE_WINE_RUNNER} --cleanup ${CMAKE_BINARY_DIR})
  set_tests_properties(wine.end-sessions PROPERTIES FIXTURES_CLEANUP "${used}" TIMEOUT 120 LABELS wine)
endfunction()
