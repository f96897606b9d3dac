# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the -posix
# flavour, because JUCE needs std::thread / std::mutex, which the -win32
# flavour of the Debian compilers lacks).
#
# Typical configure, from the repo root, after scripts/windows-deps.sh has
# built the image libraries into build/windows-deps/prefix:
#
#   cmake -S . -B build/windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#     -DKIV_WINDOWS_DEPS_PREFIX=$PWD/build/windows-deps/prefix \
#     -DCMAKE_BUILD_TYPE=Release
#
# JUCE: Debian's JUCEConfig.cmake imports juceaide (a build-machine tool) by
# absolute path as juce::juceaide, so no JUCE_TOOL_INSTALL_DIR or host build
# of juceaide is needed. The config itself lives in the build machine's /usr,
# outside the Windows search roots below, so JUCE_DIR is preset to it; pass
# -DJUCE_DIR=... to use another JUCE.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KIV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${KIV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KIV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${KIV_MINGW_TRIPLE}-windres)

# Static zlib / libpng / libjpeg built for MinGW (scripts/windows-deps.sh).
# try_compile() runs this file again in a fresh project, so the value is
# forwarded there explicitly.
set(KIV_WINDOWS_DEPS_PREFIX "" CACHE PATH "Prefix holding MinGW builds of libpng and libjpeg")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KIV_WINDOWS_DEPS_PREFIX)

# Libraries, headers and CMake packages come only from the MinGW sysroot and
# the deps prefix, never from the build machine's /usr; programs (awk,
# pkg-config, ...) still come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KIV_MINGW_TRIPLE})
if(KIV_WINDOWS_DEPS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH "${KIV_WINDOWS_DEPS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The MinGW zlib package also ships libz.dll.a, which CMake's Windows-GNU
# rules prefer over libz.a; FindZLIB (and FindPNG through it) must take the
# static one or the module would import zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

# An explicit <Pkg>_DIR is used as given, without the roots above.
set(_kiv_juce_dir /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5)
if(NOT DEFINED JUCE_DIR AND EXISTS "${_kiv_juce_dir}/JUCEConfig.cmake")
    set(JUCE_DIR "${_kiv_juce_dir}" CACHE PATH "Directory containing JUCEConfig.cmake")
endif()

# Fully static: the plug-in must load on a stock Windows with nothing beside
# it, so libgcc, libstdc++ and winpthread go inside the DLL and only system
# DLLs remain as imports.
set(_kiv_static "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT    "${_kiv_static}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_kiv_static}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_kiv_static}")

# Release modules carry no symbol tables: they would double the DLL's size.
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT    "-s")
