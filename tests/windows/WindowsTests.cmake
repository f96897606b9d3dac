# The Windows module's own tests under wine, beside the shared host tests (host_tests):
#   windows_module_tests   version resource, programs, state round trip, audio against the
#                          Linux build's render, the editor in a real window
#   windows_module_files   the module file itself: exactly the three VST3 exports, only
#                          system DLLs imported, the version resource's strings
# Included at the end of tests/CMakeLists.txt, after the test host library.

# The Linux side of the audio comparison: this same source tree built natively (a build of
# its own under native/), whose kiv_reference_render writes the reference render.
include(ExternalProject)
set(kiv_native_dir "${CMAKE_BINARY_DIR}/native")
set(kiv_native_render "${kiv_native_dir}/tests/kiv_reference_render")
ExternalProject_Add(kiv_native_build
    SOURCE_DIR "${CMAKE_SOURCE_DIR}"
    BINARY_DIR "${kiv_native_dir}"
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_TESTS=ON -DKIV_BUILD_BENCHMARKS=OFF
    BUILD_COMMAND "${CMAKE_COMMAND}" --build "${kiv_native_dir}" --target kiv_reference_render
    BUILD_ALWAYS TRUE
    BUILD_BYPRODUCTS "${kiv_native_render}"
    INSTALL_COMMAND ""
    USES_TERMINAL_CONFIGURE TRUE
    USES_TERMINAL_BUILD TRUE)

set(kiv_linux_render "${CMAKE_CURRENT_BINARY_DIR}/linux-render.bin")
add_custom_command(OUTPUT "${kiv_linux_render}"
    COMMAND "${kiv_native_render}" "${kiv_linux_render}"
    DEPENDS kiv_native_build "${kiv_native_render}"
    COMMENT "Rendering the reference audio with the Linux build"
    VERBATIM)
add_custom_target(kiv_linux_render ALL DEPENDS "${kiv_linux_render}")

# Paths baked into Windows programs: wine maps the build machine's / to drive Z:.
kiv_add_test_program(windows_module_tests KivTestHost::Settings
    windows/WindowsModuleTests.cpp windows/WindowsProbe.cpp)
target_compile_definitions(windows_module_tests PRIVATE KIV_LINUX_RENDER="${kiv_test_path_root}${kiv_linux_render}")
target_link_libraries(windows_module_tests PRIVATE version gdi32)
add_dependencies(windows_module_tests kiv_linux_render)

add_test(NAME windows_module_files
         COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/windows/check-module.sh" "${CMAKE_OBJDUMP}"
                 "$<GENEX_EVAL:$<TARGET_PROPERTY:KivPhaser_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
