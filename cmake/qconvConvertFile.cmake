# The build step of qconv_convert() for one file: copies INPUT into
# DESTINATION and converts the copy there with QCONV (a list: the command
# that runs qconv, an emulator before it in a cross build), given ARGUMENT,
# the copy's name as qconv_convert() gives it.
# A copy or a conversion that fails fails the step with its message and
# leaves no OUTPUT behind, whatever the build tool does with the outputs of a
# failed step, so that the next build converts the file again.
# Usage: cmake -DQCONV=... -DOPTIONS=... -DINPUT=... -DDESTINATION=... -DARGUMENT=... -DOUTPUT=...
#              -P qconvConvertFile.cmake
cmake_policy(VERSION 3.25)

# The .def of an earlier build, which a failed step must not leave as if it
# were this one's.
function(remove_output)
  if(NOT IS_DIRECTORY "${OUTPUT}")
    file(REMOVE "${OUTPUT}")
  endif()
endfunction()

# A destination removed since the configuration is made again.
file(MAKE_DIRECTORY "${DESTINATION}")
cmake_path(GET INPUT FILENAME name)
set(copy "${DESTINATION}/${name}")
if(NOT copy STREQUAL INPUT)
  # file(COPY_FILE) replaces the read-only copy of a read-only input, and
  # copies nothing where the copy is the input (a DESTINATION that reaches
  # the input's folder through a link), which removing it first would lose.
  file(COPY_FILE "${INPUT}" "${copy}" RESULT copied)
  if(NOT copied EQUAL 0)
    remove_output()
    message(FATAL_ERROR "qconv_convert: cannot copy ${INPUT} to ${DESTINATION}: ${copied}")
  endif()
endif()

execute_process(COMMAND ${QCONV} ${OPTIONS} "${ARGUMENT}"
  WORKING_DIRECTORY "${DESTINATION}"
  OUTPUT_QUIET
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  remove_output()
  message(FATAL_ERROR "qconv_convert: qconv ${ARGUMENT} in ${DESTINATION} failed (${status})")
endif()
