# The CLAP test host and the plug-ins it loads, built whole with clang and AddressSanitizer:
# included by the AddressSanitizer project (tests/asan/CMakeLists.txt), whose JUCE and processor
# libraries they link, so that the plug-in's every line (JUCE, the processor and the CLAP
# client) is checked while a host that acts at once restarts it inside its own calls, activates
# it inside activate() and loads states inside that. The processor has no editor here
# (tests/support/ProcessorWithoutEditor.cpp): the editor's tests are not run from this build.
#
# Needs VORANT_ROOT, VORANT_GENERATED_DIR, VORANT_CLAP_ID, the targets vorant_fuzz_options and
# vorant_fuzz_sources, and the libraries they link.

find_package(X11 REQUIRED)
find_package(Threads REQUIRED)

# Code that goes into a plug-in module is position independent, the libraries it links too.
set_target_properties(vorant_juce_fuzz vorant_fuzz_data vorant_fuzz_sources PROPERTIES POSITION_INDEPENDENT_CODE ON)

file(GLOB vorant_clap_client_sources CONFIGURE_DEPENDS "${VORANT_ROOT}/targets/clap/Clap*.cpp")
list(FILTER vorant_clap_client_sources EXCLUDE REGEX "/ClapEntry\\.cpp$")
add_library(vorant_clap_client_asan STATIC ${vorant_clap_client_sources})
target_include_directories(vorant_clap_client_asan PUBLIC "${VORANT_ROOT}/targets/clap")
target_link_libraries(vorant_clap_client_asan PUBLIC vorant_fuzz_sources)
set_target_properties(vorant_clap_client_asan PROPERTIES POSITION_INDEPENDENT_CODE ON)

# A module exports clap_entry only (targets/clap/exports.map). AddressSanitizer's runtime is the
# host's: the modules leave its symbols to the program that loads them.
function(vorant_add_clap_module_asan name output)
    add_library(${name} MODULE ${ARGN})
    target_link_libraries(${name} PRIVATE vorant_clap_client_asan)
    target_link_options(${name} PRIVATE "-Wl,--version-script=${VORANT_ROOT}/targets/clap/exports.map")
    set_target_properties(${name} PROPERTIES OUTPUT_NAME "${output}" PREFIX "" SUFFIX ".clap"
        POSITION_INDEPENDENT_CODE ON VISIBILITY_INLINES_HIDDEN ON CXX_VISIBILITY_PRESET hidden
        LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/clap")
endfunction()

vorant_add_clap_module_asan(vorant_clap_asan VORANT
    "${VORANT_ROOT}/targets/clap/ClapEntry.cpp" "${VORANT_ROOT}/tests/support/ProcessorWithoutEditor.cpp")
vorant_add_clap_module_asan(vorant_clap_test_plugin_asan vorant_clap_test_plugin "${VORANT_ROOT}/tests/hosts/ClapTestPlugin.cpp")
target_compile_definitions(vorant_clap_test_plugin_asan PRIVATE "VORANT_CLAP_TEST_PLUGIN_ID=\"${VORANT_CLAP_ID}.adaptertest\"")

add_executable(vorant_clap_host_asan
    "${VORANT_ROOT}/tests/hosts/ClapHostTest.cpp" "${VORANT_ROOT}/tests/hosts/HostTestMain.cpp"
    "${VORANT_ROOT}/tests/support/AllocationCounter.cpp" "${VORANT_ROOT}/tests/support/XErrors.cpp"
    "${VORANT_ROOT}/tests/support/XErrorsListener.cpp")
target_include_directories(vorant_clap_host_asan PRIVATE "${VORANT_ROOT}/targets/clap" "${VORANT_ROOT}/source"
    "${VORANT_ROOT}/tests" "${VORANT_GENERATED_DIR}")
target_compile_definitions(vorant_clap_host_asan PRIVATE
    "VORANT_CLAP_PATH=\"$<TARGET_FILE:vorant_clap_asan>\""
    "VORANT_CLAP_TEST_PLUGIN_PATH=\"$<TARGET_FILE:vorant_clap_test_plugin_asan>\""
    "VORANT_CLAP_TEST_PLUGIN_ID=\"${VORANT_CLAP_ID}.adaptertest\"")
# FFTW stays loaded for the life of the host, as in the other build of it (tests/hosts).
target_link_libraries(vorant_clap_host_asan PRIVATE vorant_fuzz_options GTest::gtest X11::X11 X11::Xtst ${CMAKE_DL_LIBS}
    Threads::Threads "-Wl,--no-as-needed" fftw3f "-Wl,--as-needed")
add_dependencies(vorant_clap_host_asan vorant_clap_asan vorant_clap_test_plugin_asan)
