# Compresses INPUT into OUTPUT as Debian wants it: the best compression, and
# no name or time stamp in the header, so that the bytes are the same on
# every build.
# Usage: cmake -DGZIP=... -DINPUT=... -DOUTPUT=... -P gzip.cmake
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${GZIP}" -9 -n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip ${INPUT} ended with ${status}")
endif()
