# Static libraries that the test builds with other compilers or sanitizers share, so that each
# of those configurations compiles JUCE and the sources once, whatever number of test programs
# link them: the ThreadSanitizer build (tests/sanitize) and the clang AddressSanitizer build
# (tests/asan). The deliverables' shared code, "VORANT", is made by juce_add_plugin
# (targets/CMakeLists.txt).

# JUCE's modules, compiled once into a static library:
#
#   vorant_add_juce_library(<name> MODULES <juce::module>...
#                           [DEFINITIONS <definition>...] [LIBRARIES <target>...])
#
# MODULES are compiled here with DEFINITIONS; a program that links the library compiles
# against the same module headers with the same definitions (the JUCE configuration and the
# modules' own, such as JUCE_MODULE_AVAILABLE_juce_core) and links what the modules need.
# LIBRARIES (the configuration's compile options, say) apply to the library and its users.
function(vorant_add_juce_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "MODULES;DEFINITIONS;LIBRARIES")
    add_library(${name} STATIC)
    target_link_libraries(${name} PRIVATE ${arg_MODULES} PUBLIC ${arg_LIBRARIES})
    target_compile_definitions(${name} PUBLIC ${arg_DEFINITIONS})
    # The modules' usage requirements stay on this library (they carry the module sources,
    # which compile here only); its users get the headers and definitions from it.
    target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
endfunction()

# The folders of source/ that the processor reaches when no editor is made: the processor
# shell (plugin/) and the layers below it that it builds on (source/CMakeLists.txt), less
# their interface files (see vorant_add_source_library). A layer added below the shell goes
# here too; the link of the programs that use the list tells when one is missing.
set(VORANT_PROCESSOR_FOLDERS audio settings presets standalone plugin)

# The source files of some folders of source/, globbed, compiled once into a static library
# (a program takes only the objects it needs):
#
#   vorant_add_source_library(<name> ROOT <repository> FOLDERS <folder>... [LIBRARIES <target>...])
#
# A file that includes a header of a folder of source/ outside FOLDERS belongs to a layer
# above them and is left out: so the processor's folders without the interface leave out the
# standalone application's window and bar (they draw with theme/) and the processor shell's
# editor factory (it makes the editor; tests/support/ProcessorWithoutEditor.cpp stands in).
# The headers of source/ are in reach of the library and its users ("layer/Header.h").
function(vorant_add_source_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "ROOT" "FOLDERS;LIBRARIES")
    file(GLOB entries LIST_DIRECTORIES TRUE RELATIVE "${arg_ROOT}/source" "${arg_ROOT}/source/*")
    set(outside "")
    foreach(entry IN LISTS entries)
        if(IS_DIRECTORY "${arg_ROOT}/source/${entry}" AND NOT entry IN_LIST arg_FOLDERS)
            list(APPEND outside "${entry}")
        endif()
    endforeach()
    list(JOIN outside "|" outside)

    set(sources "")
    foreach(folder IN LISTS arg_FOLDERS)
        file(GLOB found CONFIGURE_DEPENDS "${arg_ROOT}/source/${folder}/*.cpp")
        foreach(file IN LISTS found)
            file(STRINGS "${file}" above REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${outside})/")
            if(NOT above)
                list(APPEND sources "${file}")
            endif()
        endforeach()
    endforeach()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${arg_ROOT}/source")
    target_link_libraries(${name} PUBLIC ${arg_LIBRARIES})
endfunction()
