# Builds the sample content: run with cmake -P and the variables TOOL, SOURCE_DIR, DATA_DIR, PAK
# and STAMP. The data folder is made afresh each time, so a name dropped from the manifest does
# not linger in it or in the archive.

function(run_tool what)
    execute_process(COMMAND ${TOOL} ${ARGN}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(output)
        message("${output}")
    endif()
    if(result EQUAL 0)
        return()
    endif()
    # A command family another part of the tool has not delivered yet is skipped, not failed.
    if(errors MATCHES "not available yet")
        message(STATUS "sample content: ${what} skipped (lumora-tool cannot do it yet)")
        return()
    endif()
    message(FATAL_ERROR "sample content: ${what} failed\n${errors}")
endfunction()

file(REMOVE_RECURSE ${DATA_DIR})
file(REMOVE ${PAK} ${STAMP})
run_tool("generating data" content build ${SOURCE_DIR} ${DATA_DIR})
run_tool("packing ${PAK}" pak create ${PAK} ${DATA_DIR})
run_tool("checking data names" world check ${DATA_DIR})
file(TOUCH ${STAMP})
