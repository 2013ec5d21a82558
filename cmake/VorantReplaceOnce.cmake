# What the corrections of JUCE's files (targets/CMakeLists.txt, cmake/VorantJuceAlsa.cmake) share.
# Each replaces pieces of code it was written for, every one of which must be there exactly once:
#
#   vorant_replace_once(<variable> <old> <new> <fault> <correction>)
#
# replaces the one occurrence of `old` in the variable named `variable` by `new`. Where `old`
# is not there exactly once, configuring stops: the installed file holds the fault (`fault`, a
# sentence naming the file) but not in the code the correction (in the file `correction`) was
# written for.
function(vorant_replace_once variable old new fault correction)
    string(FIND "${${variable}}" "${old}" first)
    string(FIND "${${variable}}" "${old}" last REVERSE)
    if(first LESS 0 OR NOT first EQUAL last)
        string(REGEX MATCH "[^\n]*[^ \n][^\n]*" line "${old}")
        message(FATAL_ERROR "${fault}, but does not hold the code the correction replaces exactly once "
                            "(\"${line}\" ...): the correction in ${correction} must be redone for this "
                            "JUCE version.")
    endif()
    string(REPLACE "${old}" "${new}" corrected "${${variable}}")
    set(${variable} "${corrected}" PARENT_SCOPE)
endfunction()

# A JUCE module target (an interface library) carries its units as sources, which every library
# that links it compiles; a corrected unit takes the place of the installed one:
#
#   vorant_replace_target_source(<target> <installed unit> <corrected unit> <correction>)
function(vorant_replace_target_source target installed corrected correction)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(FIND sources "${installed}" index)
    if(index LESS 0)
        message(FATAL_ERROR "JUCE's ${target} target does not compile ${installed}, which the correction "
                            "replaces: the correction in ${correction} must be redone for this JUCE version.")
    endif()
    list(REMOVE_AT sources ${index})
    list(INSERT sources ${index} "${corrected}")
    set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()
