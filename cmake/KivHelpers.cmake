# Small CMake helpers shared by the plug-in, the tests and the benchmarks.

# -Wall -Wextra for our own sources only: JUCE's module sources compile in the same targets
# and their warnings are not ours to fix.
function(kiv_own_warnings)
    if(NOT MSVC)
        set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
    endif()
endfunction()

# Makes an interface target ALIAS that links the static library TARGET, which compiles JUCE
# modules, and carries its include folders and definitions. Consumers link ALIAS instead of
# the JUCE modules themselves, so the modules are compiled only once, with the same settings.
function(kiv_export_juce_settings target alias)
    set(iface ${target}_Settings)
    add_library(${iface} INTERFACE)
    target_link_libraries(${iface} INTERFACE ${target})
    target_include_directories(${iface} INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${iface} INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    add_library(${alias} ALIAS ${iface})
endfunction()
