# Cross-compiling for Windows with Debian's mingw-w64 (x86_64), posix thread model.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and gtest_discover_tests run the built Windows programs under wine,
# each build tree in its own wine prefix.
get_filename_component(MORVANE_WINE_RUNNER "${CMAKE_CURRENT_LIST_DIR}/../tests/wine/run.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${MORVANE_WINE_RUNNER}")
