# Runs verrimot_assetgen into a fresh directory and compares each file it writes with the one
# committed in resources/, byte for byte: the committed assets are what the generator makes.
# Run as: cmake -DGENERATOR=<verrimot_assetgen> -DOUTPUT_DIR=<scratch dir>
#               -DCOMMITTED_DIR=<resources dir> -P generator_reproduces_assets.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${OUTPUT_DIR}")
execute_process(COMMAND "${GENERATOR}" "${OUTPUT_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "verrimot_assetgen failed: ${result}")
endif()

set(differing "")
foreach(asset act.wav deac.wav verrimot.ico)
    if(NOT EXISTS "${OUTPUT_DIR}/${asset}")
        message(FATAL_ERROR "verrimot_assetgen wrote no ${asset}")
    endif()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E compare_files "${OUTPUT_DIR}/${asset}" "${COMMITTED_DIR}/${asset}"
        RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
        list(APPEND differing ${asset})
    endif()
endforeach()
if(differing)
    message(FATAL_ERROR "The generator's ${differing} differ from resources/ "
                        "(fresh output in ${OUTPUT_DIR}); rebuild verrimot_regenerate_assets "
                        "if the change to the generator was meant.")
endif()
