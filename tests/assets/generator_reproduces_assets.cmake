# Runs verrimot_assetgen into a fresh directory and compares each file it writes with the one
# committed in resources/, byte for byte, and finds no committed icon that it does not write:
# the committed assets are what the generator makes.
# Run as: cmake -DGENERATOR=<verrimot_assetgen> -DOUTPUT_DIR=<scratch dir>
#               -DCOMMITTED_DIR=<resources dir> -P generator_reproduces_assets.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${OUTPUT_DIR}")
execute_process(COMMAND "${GENERATOR}" "${OUTPUT_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "verrimot_assetgen failed: ${result}")
endif()

# The files that must be there, then whatever else it wrote (the PNG icons, one per size).
set(expected act.wav deac.wav verrimot.ico)
foreach(asset ${expected})
    if(NOT EXISTS "${OUTPUT_DIR}/${asset}")
        message(FATAL_ERROR "verrimot_assetgen wrote no ${asset}")
    endif()
endforeach()
file(GLOB_RECURSE written RELATIVE "${OUTPUT_DIR}" "${OUTPUT_DIR}/*")
file(GLOB committed_icons RELATIVE "${COMMITTED_DIR}" "${COMMITTED_DIR}/icons/*")
if(NOT "icons/verrimot-16.png" IN_LIST written)
    message(FATAL_ERROR "verrimot_assetgen wrote no icons/verrimot-16.png")
endif()

set(differing "")
foreach(asset ${written})
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E compare_files "${OUTPUT_DIR}/${asset}" "${COMMITTED_DIR}/${asset}"
        RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
        list(APPEND differing ${asset})
    endif()
endforeach()
set(stale "")
foreach(icon ${committed_icons})
    if(NOT icon IN_LIST written)
        list(APPEND stale ${icon})
    endif()
endforeach()
set(problems "")
if(differing)
    string(APPEND problems "the generator's ${differing} differ from resources/; ")
endif()
if(stale)
    string(APPEND problems "resources/ holds ${stale}, which the generator no longer writes; ")
endif()
if(problems)
    message(FATAL_ERROR "${problems}fresh output in ${OUTPUT_DIR}. Rebuild "
                        "verrimot_regenerate_assets if the change to the generator was meant.")
endif()
