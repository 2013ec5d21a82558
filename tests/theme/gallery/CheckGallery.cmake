# Runs the theme gallery into OUTPUT and checks that it wrote one PNG per skin. What the
# pictures show the gallery checks itself (pixel probes at its controls) and fails when a
# probe does.
file(REMOVE_RECURSE "${OUTPUT}")
execute_process(COMMAND "${GALLERY}" "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the gallery failed with status ${status}")
endif()

foreach(skin classic neon dark light)
    set(png "${OUTPUT}/gallery-${skin}.png")
    if(NOT EXISTS "${png}")
        message(FATAL_ERROR "the gallery wrote no ${png}")
    endif()
    file(READ "${png}" signature LIMIT 8 HEX)
    if(NOT signature STREQUAL "89504e470d0a1a0a")
        message(FATAL_ERROR "${png} is not a PNG")
    endif()
endforeach()
message(STATUS "four gallery PNGs in ${OUTPUT}")
