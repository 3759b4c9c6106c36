# The training run of a profile-guided build: the instrumented qconv
# converts the bundled sample and the test fixtures, in both case modes, and
# leaves its branch counts in PROFILE_DIR.
# Usage: cmake -DQCONV=... -DSOURCE_DIR=... -DPROFILE_DIR=... -P pgo-train.cmake
file(REMOVE_RECURSE "${PROFILE_DIR}")
set(work "${PROFILE_DIR}/work")
file(MAKE_DIRECTORY "${work}")
file(COPY "${SOURCE_DIR}/examples/qx18.inc" "${SOURCE_DIR}/tests/fixtures/dialect.inc"
     "${SOURCE_DIR}/tests/fixtures/reading.inc" DESTINATION "${work}")
foreach(run "qx18" "dialect" "-z;dialect" "reading")
  execute_process(COMMAND "${QCONV}" ${run} WORKING_DIRECTORY "${work}" RESULT_VARIABLE status
                  OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "training run qconv ${run} ended with ${status}")
  endif()
endforeach()
file(TOUCH "${PROFILE_DIR}/trained")
