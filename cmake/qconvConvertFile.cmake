# The build step of qconv_convert() for one file: copies INPUT into
# DESTINATION and converts the copy there with QCONV, by its bare name.
# A conversion that fails fails the step with qconv's message and leaves no
# OUTPUT behind, whatever the build tool does with the outputs of a failed
# step, so that the next build converts the file again.
# Usage: cmake -DQCONV=... -DOPTIONS=... -DINPUT=... -DDESTINATION=... -DOUTPUT=... -P qconvConvertFile.cmake
cmake_policy(VERSION 3.25)

cmake_path(GET INPUT FILENAME name)
set(copy "${DESTINATION}/${name}")
if(NOT copy STREQUAL INPUT)
  # The copy of an input that is read-only is read-only too: the one of the
  # build before is removed first, not written over.
  file(REMOVE "${copy}")
  file(COPY_FILE "${INPUT}" "${copy}" RESULT copied)
  if(NOT copied EQUAL 0)
    message(FATAL_ERROR "qconv_convert: cannot copy ${INPUT} to ${DESTINATION}: ${copied}")
  endif()
endif()

# A name that begins with a dash would be read as options.
if(name MATCHES "^-")
  set(name "./${name}")
endif()
execute_process(COMMAND "${QCONV}" ${OPTIONS} "${name}"
  WORKING_DIRECTORY "${DESTINATION}"
  OUTPUT_QUIET
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  if(NOT IS_DIRECTORY "${OUTPUT}")
    file(REMOVE "${OUTPUT}")
  endif()
  message(FATAL_ERROR "qconv_convert: qconv ${name} in ${DESTINATION} failed (${status})")
endif()
