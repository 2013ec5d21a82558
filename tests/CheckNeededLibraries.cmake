# No deliverable needs the X library: JUCE loads it when it opens its first window, so a host
# without a display can load the plug-ins. Reads the dynamic section of each file with readelf:
#     cmake -DREADELF=<readelf> -DFILES=<file;...> -DRELINKED=<file;...> -DRELINKED_FROM=<file;...>
#           -P CheckNeededLibraries.cmake
# FILES are the built deliverables. RELINKED are plug-ins linked once more from their own
# objects and libraries with -Wl,--no-as-needed (every library on the link line needed), each
# from the deliverable at the same place in RELINKED_FROM: they must name every library that
# deliverable names and more, or the relink did not drop --as-needed and checks nothing.

function(needed_libraries file out)
    execute_process(COMMAND "${READELF}" -d "${file}" OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "readelf cannot read ${file}: ${errors}")
    endif()
    string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]+\\]" entries "${text}")
    set(names "")
    foreach(entry IN LISTS entries)
        string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" name "${entry}")
        list(APPEND names "${name}")
    endforeach()
    if(names STREQUAL "")
        message(FATAL_ERROR "${file} names no library it needs: not a dynamically linked file")
    endif()
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

set(failures "")
foreach(file IN LISTS FILES RELINKED)
    needed_libraries("${file}" names)
    list(FILTER names INCLUDE REGEX "^libX11")
    if(names)
        list(APPEND failures "${file} needs ${names}")
    endif()
endforeach()

list(LENGTH RELINKED count)
if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        list(GET RELINKED ${i} relinked)
        list(GET RELINKED_FROM ${i} original)
        needed_libraries("${relinked}" all)
        needed_libraries("${original}" used)
        set(missing "${used}")
        list(REMOVE_ITEM missing ${all})
        list(LENGTH all allCount)
        list(LENGTH used usedCount)
        if(missing OR NOT allCount GREATER usedCount)
            list(APPEND failures "${relinked} names ${all}, not more than ${original} (${used}): linked with --as-needed")
        endif()
    endforeach()
endif()

if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "${text}")
endif()
message(STATUS "no file needs the X library")
