# Static libraries that the test builds with other compilers or sanitizers share, so that each
# of those configurations compiles JUCE and the sources once, whatever number of test programs
# link them: the ThreadSanitizer build (tests/sanitize) and the clang AddressSanitizer build
# (tests/asan). The deliverables' shared code, "VORANT", is made by juce_add_plugin
# (targets/CMakeLists.txt).

include("${CMAKE_CURRENT_LIST_DIR}/VorantJuceDefinitions.cmake")

# JUCE's modules as the deliverables compile them, once, into a static library:
#
#   vorant_add_juce_library(<name> [OVERRIDES <definition>...] [LIBRARIES <target>...])
#
# The modules (VORANT_JUCE_MODULES) are compiled with the deliverables' configuration
# (VORANT_JUCE_DEFINITIONS) as an application: the test programs that link the library are
# applications, not plug-ins. Each of OVERRIDES ("NAME=value") replaces the definition of that
# name, or adds it; say why where it is given. A program that links the library compiles against the same
# module headers with the same definitions (the configuration and the modules' own, such as
# JUCE_MODULE_AVAILABLE_juce_core) and links what the modules need. LIBRARIES (the
# configuration's compile options, say) apply to the library and its users.
function(vorant_add_juce_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "OVERRIDES;LIBRARIES")
    set(definitions JUCE_STANDALONE_APPLICATION=1 ${VORANT_JUCE_DEFINITIONS})
    foreach(override IN LISTS arg_OVERRIDES)
        string(REGEX REPLACE "=.*" "" overridden "${override}")
        list(FILTER definitions EXCLUDE REGEX "^${overridden}(=|$)")
        list(APPEND definitions "${override}")
    endforeach()

    add_library(${name} STATIC)
    target_link_libraries(${name} PRIVATE ${VORANT_JUCE_MODULES} PUBLIC ${arg_LIBRARIES})
    target_compile_definitions(${name} PUBLIC ${definitions})
    # The modules' usage requirements stay on this library (they carry the module sources,
    # which compile here only); its users get the headers and definitions from it.
    target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
endfunction()

# What the processor reaches when no editor is made, declared as the layers of
# source/CMakeLists.txt declare theirs: the layers below the theme, whole (each of them sees
# only the layers below it, so none of their files reaches the interface), and the files of
# the processor shell (plugin/) and of the standalone file players that the processor owns
# (standalone/), whose layers build on the theme and the editor. A file of those two layers
# that the processor comes to need goes into the list: the sanitizer and fuzz programs do not
# link without it. tests/support/ProcessorWithoutEditor.cpp stands in for the editor factory.
set(VORANT_PROCESSOR_LAYERS events audiofiles dsp engine meters processor settings presets)
set(VORANT_PROCESSOR_FILES
    plugin/VorantAudioProcessor.cpp
    standalone/FilePlayer.cpp
    standalone/FilePlayerStream.cpp
    standalone/StandalonePlayers.cpp)

# Those sources compiled once into a static library (a program takes only the objects it
# needs); the headers of source/ are in reach of the library and its users ("layer/Header.h"):
#
#   vorant_add_processor_library(<name> ROOT <repository> [LIBRARIES <target>...])
function(vorant_add_processor_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "ROOT" "LIBRARIES")
    set(sources "")
    foreach(layer IN LISTS VORANT_PROCESSOR_LAYERS)
        file(GLOB found CONFIGURE_DEPENDS "${arg_ROOT}/source/${layer}/*.cpp")
        list(APPEND sources ${found})
    endforeach()
    foreach(file IN LISTS VORANT_PROCESSOR_FILES)
        list(APPEND sources "${arg_ROOT}/source/${file}")
    endforeach()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${arg_ROOT}/source")
    target_link_libraries(${name} PUBLIC ${arg_LIBRARIES})
endfunction()
