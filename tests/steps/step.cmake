# vennark_step(NAME LIMIT SECONDS [LABELS label...] [NEEDS fixture...]
#              [SETS fixture] [LOCKS resource...] [AFTER test...] [COST n]
#              [DISPLAY] [NICE] [QUIET] [GTEST] [WINE 32|64] COMMAND command...)
# One step of the test suite as a CTest test, run through tests/steps/run-step
# (its log, display, priority and Wine width). Every step has a time limit
# (its TIMEOUT) and skips with 77; NEEDS names the fixtures (the builds) it
# requires, SETS the fixture it makes, LOCKS what it must not share with a
# step that runs at once (a Wine prefix, the files of make package).
# Nothing here may make a failing step pass: no WILL_FAIL, no PASS_REGULAR_EXPRESSION
# (tests/steps/self_test.sh checks every step).
set(VENNARK_STEP_RUNNER ${CMAKE_CURRENT_LIST_DIR}/run-step)

function(vennark_step name)
  # The command's arguments as given (a ';' inside one stays in it); the
  # names' lists given as one argument ("a;b") taken apart, as their items.
  cmake_parse_arguments(PARSE_ARGV 1 step "DISPLAY;NICE;QUIET;GTEST" "LIMIT;SETS;COST;WINE"
                        "LABELS;NEEDS;LOCKS;AFTER;COMMAND")
  foreach(names LABELS NEEDS LOCKS AFTER)
    string(REPLACE "\\;" ";" step_${names} "${step_${names}}")
  endforeach()
  if(NOT step_LIMIT GREATER 0)
    message(FATAL_ERROR "step ${name}: no time limit (LIMIT SECONDS)")
  endif()
  if(NOT step_COMMAND)
    message(FATAL_ERROR "step ${name}: no COMMAND")
  endif()
  set(options)
  if(step_DISPLAY)
    list(APPEND options --display)
  endif()
  if(step_NICE)
    list(APPEND options --nice)
  endif()
  if(step_GTEST)
    list(APPEND options --gtest)
  endif()
  if(step_QUIET)
    list(APPEND options --quiet)
  endif()
  if(step_WINE)
    list(APPEND options --wine ${step_WINE})
  endif()
  add_test(NAME ${name} COMMAND ${VENNARK_STEP_RUNNER} --name ${name} ${options} -- ${step_COMMAND})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${step_LIMIT} SKIP_RETURN_CODE 77)
  if(step_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${step_LABELS}")
  endif()
  if(step_NEEDS)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${step_NEEDS}")
  endif()
  if(step_SETS)
    set_tests_properties(${name} PROPERTIES FIXTURES_SETUP ${step_SETS})
  endif()
  if(step_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${step_LOCKS}")
  endif()
  if(step_AFTER)
    set_tests_properties(${name} PROPERTIES DEPENDS "${step_AFTER}")
  endif()
  if(step_COST)
    set_tests_properties(${name} PROPERTIES COST ${step_COST})
  endif()
endfunction()
