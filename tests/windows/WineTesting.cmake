# Testing the Windows cross build on this Linux machine: GoogleTest compiled for the target
# from Debian's googletest sources (no MinGW package of it exists), and every test program run
# under wine, each run on a private Xvfb display with a private wine prefix
# (run-under-wine.sh). Included by tests/CMakeLists.txt before any test program is made.

set(KIV_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources (Debian package googletest)")
if(NOT EXISTS "${KIV_GTEST_SOURCE_DIR}/googletest/CMakeLists.txt")
    message(FATAL_ERROR "No GoogleTest sources in ${KIV_GTEST_SOURCE_DIR}: install the googletest package")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${KIV_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
endif()

# Every add_test and gtest_discover_tests of a Windows program runs through this.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/windows/run-under-wine.sh;${CMAKE_BINARY_DIR}/wine")

# The programs that run under wine: the ones that load the Windows module through JUCE's VST3
# host. The in-process programs test the same sources as the Linux build does, and some of
# their exact float and pixel comparisons hold only with glibc's maths functions.
set(KIV_WINE_TEST_PROGRAMS host_tests windows_module_tests)
