# verrimot_desktop_suite(SUITE SCRIPT script PYTHON python ARGS args...): one CTest test,
# SUITE.NAME, for each row of an end-to-end suite's table, which the suite prints with --list at
# configure time ("NAME TIMEOUT alone|shared" a line, tests/harness/suite.py), so that a scenario
# is named once, in its suite. Each test runs `python script NAME args... --time-limit TIMEOUT`: the suite ends itself
# with its evidence before CTest's TIMEOUT would kill it without any.
#
# Each row holds one desktop session, of which CTest runs VERRIMOT_DESKTOP_SESSIONS at a time
# (the resource "desktops" in the file of resources the test preset names, written here); a row marked
# alone takes all of them, so that no session runs beside it. A scenario that this machine
# cannot run exits with 77 and is reported as skipped.
set(VERRIMOT_DESKTOP_SESSIONS 1 CACHE STRING
    "How many desktop sessions (the end-to-end scenarios) CTest runs at a time")
# One at a time by default: two at a time on 2 cores halve the suites' time, but some timed
# checks still miss there (Wine's placement lost at the start, GNOME's first click or farewell
# half a second late beside a session that is starting). Run two or more on a larger machine with
# -DVERRIMOT_DESKTOP_SESSIONS=N (the test preset lets ctest run two tests at a time).
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/desktop-sessions.json CONTENT [[
{
  "version": { "major": 1, "minor": 0 },
  "local": [ { "desktops": [ { "id": "sessions", "slots": @VERRIMOT_DESKTOP_SESSIONS@ } ] } ]
}
]] @ONLY)

function(verrimot_desktop_suite suite)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SCRIPT;PYTHON" "ARGS")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env ${VERRIMOT_PYTHON_ENVIRONMENT}
                ${arg_PYTHON} ${arg_SCRIPT} --list
        OUTPUT_VARIABLE table ERROR_VARIABLE error RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${arg_SCRIPT} --list failed (${failed}): ${error}")
    endif()
    # A row added to the table configures again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_SCRIPT})
    string(REPLACE "\n" ";" rows "${table}")
    foreach(row IN LISTS rows)
        if(row STREQUAL "")
            continue()
        endif()
        string(REPLACE " " ";" row "${row}")
        list(GET row 0 name)
        list(GET row 1 timeout)
        list(GET row 2 sharing)
        if(sharing STREQUAL "alone")
            set(slots ${VERRIMOT_DESKTOP_SESSIONS})
        else()
            set(slots 1)
        endif()
        add_test(NAME ${suite}.${name}
                 COMMAND ${arg_PYTHON} ${arg_SCRIPT} ${name} ${arg_ARGS} --time-limit ${timeout})
        set_tests_properties(${suite}.${name} PROPERTIES
            LABELS "e2e;${suite}" TIMEOUT ${timeout} RESOURCE_GROUPS desktops:${slots}
            SKIP_RETURN_CODE 77 ENVIRONMENT "${VERRIMOT_PYTHON_ENVIRONMENT}")
    endforeach()
endfunction()
