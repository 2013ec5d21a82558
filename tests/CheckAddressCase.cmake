# One case of the address checks (cmake/VorantCheckAddresses.cmake), run as a script:
#     cmake -DWEBSITE=<address> -DEMAIL=<address> [-DREFUSAL=<text>] -P CheckAddressCase.cmake
# Without REFUSAL the addresses must pass; with it, the check must stop with a message that
# holds REFUSAL (white space as in any line wrapping).
execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DVORANT_WEBSITE_URL=${WEBSITE}" "-DVORANT_SUPPORT_EMAIL=${EMAIL}"
            -P "${CMAKE_CURRENT_LIST_DIR}/../cmake/VorantCheckAddresses.cmake"
    RESULT_VARIABLE result
    ERROR_VARIABLE output
    OUTPUT_VARIABLE output)
string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
if(NOT REFUSAL)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "\"${WEBSITE}\" and \"${EMAIL}\" were refused: ${output}")
    endif()
else()
    string(FIND "${output}" "${REFUSAL}" at)
    if(result EQUAL 0 OR at LESS 0)
        message(FATAL_ERROR "\"${WEBSITE}\" and \"${EMAIL}\" must be refused with \"${REFUSAL}\"; "
                            "the check ended with ${result}: ${output}")
    endif()
endif()
