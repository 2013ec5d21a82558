# One case of the correction of JUCE's ALSA device (cmake/VorantJuceAlsa.cmake), run as a script:
#     cmake -DMODULES=<JUCE modules folder> -DCASE=<case> -DSCRATCH=<folder> -P CheckJuceAlsaCase.cmake
# installed: the installed file, which holds the fault, is corrected;
# withoutTheFault: a file without the fault (as a later JUCE) is left alone: nothing is written;
# faultInOtherCode: a file with the fault in code the correction was not written for stops it.
set(alsa "${MODULES}/juce_audio_devices/native/juce_linux_ALSA.cpp")
set(unit "${MODULES}/juce_audio_devices/juce_audio_devices.cpp")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(READ "${alsa}" text)

if(CASE STREQUAL "withoutTheFault")
    string(REPLACE "waitForThreadToExit (400)" "waitForThreadToExit (4000)" text "${text}")
elseif(CASE STREQUAL "faultInOtherCode")
    string(REPLACE "SND_PCM_ASYNC);" "SND_PCM_ASYNC | 0);" text "${text}")
elseif(NOT CASE STREQUAL "installed")
    message(FATAL_ERROR "no case ${CASE}")
endif()
file(WRITE "${SCRATCH}/juce_linux_ALSA.cpp" "${text}")

execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DALSA=${SCRATCH}/juce_linux_ALSA.cpp" "-DUNIT=${unit}" "-DFOLDER=${SCRATCH}/corrected"
            -P "${CMAKE_CURRENT_LIST_DIR}/../cmake/VorantJuceAlsa.cmake"
    RESULT_VARIABLE result
    ERROR_VARIABLE output
    OUTPUT_VARIABLE output)
string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")

if(CASE STREQUAL "faultInOtherCode")
    string(FIND "${output}" "does not hold the code the correction replaces exactly once (\" int err = snd_pcm_open" at)
    if(result EQUAL 0 OR at LESS 0)
        message(FATAL_ERROR "the correction must stop at the changed code; it ended with ${result}: ${output}")
    endif()
    return()
endif()

if(NOT result EQUAL 0)
    message(FATAL_ERROR "the correction stopped: ${output}")
endif()
if(CASE STREQUAL "withoutTheFault")
    if(EXISTS "${SCRATCH}/corrected" OR NOT output MATCHES "corrected unit: $")
        message(FATAL_ERROR "a file without the fault must be left alone: ${output}")
    endif()
    return()
endif()

file(READ "${SCRATCH}/corrected/juce_linux_ALSA.cpp" corrected)
file(READ "${SCRATCH}/corrected/juce_audio_devices.cpp" correctedUnit)
# What the corrected file must hold (1) and must no longer hold (0).
foreach(check IN ITEMS "1|SND_PCM_NONBLOCK);" "1|if (internal->isAbandoned())" "1|waitForDevice (outputDevice->handle, 2000)"
                       "0|SND_PCM_ASYNC" "0|waitForThreadToExit (400)" "0|internal.sampleRates")
    string(SUBSTRING "${check}" 0 1 wanted)
    string(SUBSTRING "${check}" 2 -1 piece)
    string(FIND "${corrected}" "${piece}" at)
    if((wanted AND at LESS 0) OR (NOT wanted AND at GREATER_EQUAL 0))
        message(FATAL_ERROR "the corrected file must ${wanted} (1: hold, 0: no longer hold) \"${piece}\"")
    endif()
endforeach()
string(FIND "${correctedUnit}" "#include \"juce_linux_ALSA.cpp\"" at)
string(FIND "${correctedUnit}" "#include <juce_audio_devices/audio_io/juce_AudioDeviceManager.cpp>" manager)
if(at LESS 0 OR manager LESS 0)
    message(FATAL_ERROR "the corrected unit does not include the corrected file and the module's own")
endif()
