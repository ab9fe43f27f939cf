# GoogleTest for the tests: the system's package on Linux; for a cross build,
# built here from Debian's sources (/usr/src/googletest) with the same compiler
# and the same static link as the program, since there is no prebuilt Windows
# GoogleTest to find. Either way the tests link GTest::gtest, GTest::gmock and
# GTest::gtest_main.
if(TARGET GTest::gtest)
  return()
endif()

if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()

set(MORVANE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${MORVANE_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${MORVANE_GOOGLETEST_SOURCE} "
                      "(Debian package googletest; scripts/install-deps.sh installs it)")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
# Windows has its own threads and locks, which GoogleTest uses there; keep it
# from reaching for the pthreads emulation of the posix toolchain as well.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${MORVANE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# GoogleTest 1.11 and later name its targets GTest::* itself; older ones do not.
foreach(library gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${library})
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()
