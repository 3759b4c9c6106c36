# qconv_convert(): converts include files with qconv as a step of the build.
#
#   qconv_convert(<variable> FILES <file>... [DESTINATION <dir>] [CASE_SENSITIVE])
#
# Each file is copied into DESTINATION (CMAKE_CURRENT_BINARY_DIR when it is
# not given; a relative one is taken from there) and converted there, by its
# bare name from inside that folder, so that a deep build folder never meets
# qconv's limit on the length of a name. A file is converted again when it
# changes or when qconv does. CASE_SENSITIVE runs qconv with -z. <variable>
# gets the paths of the .def files, for the DEPENDS of a custom target:
#
#   qconv_convert(converted FILES include/a.inc include/b.asm)
#   add_custom_target(converted_includes ALL DEPENDS ${converted})
#
# The .def files are no sources of a target: CMake takes .def sources for
# linker module definitions on Windows toolchains.
#
# Needs the executable target qconv::qconv: the installed package's, or the
# ALIAS that qconv's own build defines (add_subdirectory, FetchContent).
include_guard(GLOBAL)

function(qconv_convert variable)
  cmake_parse_arguments(PARSE_ARGV 1 arg "CASE_SENSITIVE" "DESTINATION" "FILES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qconv_convert: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_FILES)
    message(FATAL_ERROR "qconv_convert: no FILES to convert")
  endif()
  if(NOT TARGET qconv::qconv)
    message(FATAL_ERROR "qconv_convert: there is no target qconv::qconv; find_package(qconv) first")
  endif()
  set(destination "${CMAKE_CURRENT_BINARY_DIR}")
  if(DEFINED arg_DESTINATION)
    cmake_path(ABSOLUTE_PATH arg_DESTINATION BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
               NORMALIZE OUTPUT_VARIABLE destination)
  endif()
  # The build step of one file lies beside this file.
  set(step "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/qconvConvertFile.cmake")
  set(options "")
  if(arg_CASE_SENSITIVE)
    set(options -z)
  endif()

  # Every output of every call so far, with the input it comes from, so that
  # two inputs never write one .def, in one call or in two.
  get_property(outputs GLOBAL PROPERTY _qconv_convert_outputs)
  get_property(sources GLOBAL PROPERTY _qconv_convert_sources)
  set(refused "")
  set(inputs "")
  set(names "")
  set(results "")
  foreach(file IN LISTS arg_FILES)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE input)
    cmake_path(GET input FILENAME name)
    # qconv's extension is what follows the last dot of the name; the rest
    # is the name of the output.
    string(FIND "${name}" "." dot REVERSE)
    if(dot EQUAL -1)
      list(APPEND refused "${file}: no extension (qconv would read ${name}.inc)")
      continue()
    endif()
    string(SUBSTRING "${name}" 0 ${dot} stem)
    math(EXPR after_dot "${dot} + 1")
    string(SUBSTRING "${name}" ${after_dot} -1 extension)
    string(TOLOWER "${extension}" extension)
    if(extension STREQUAL "def")
      list(APPEND refused "${file}: a .def file, which is qconv's output")
      continue()
    endif()
    set(output "${destination}/${stem}.def")
    list(FIND outputs "${output}" earlier)
    if(NOT earlier EQUAL -1)
      list(GET sources ${earlier} other)
      list(APPEND refused "${other} and ${file}: both would give ${output}")
      continue()
    endif()
    list(APPEND outputs "${output}")
    list(APPEND sources "${file}")
    list(APPEND inputs "${input}")
    list(APPEND names "${name}")
    list(APPEND results "${output}")
  endforeach()
  if(refused)
    list(JOIN refused "\n  " refused)
    message(FATAL_ERROR "qconv_convert: cannot convert\n  ${refused}")
  endif()
  set_property(GLOBAL PROPERTY _qconv_convert_outputs "${outputs}")
  set_property(GLOBAL PROPERTY _qconv_convert_sources "${sources}")

  # The build runs each step inside the destination, which must be there.
  file(MAKE_DIRECTORY "${destination}")
  foreach(input name output IN ZIP_LISTS inputs names results)
    set(copy "${destination}/${name}")
    if(copy STREQUAL input)
      set(copy "")
    endif()
    cmake_path(RELATIVE_PATH output BASE_DIRECTORY "${CMAKE_BINARY_DIR}" OUTPUT_VARIABLE shown)
    add_custom_command(OUTPUT "${output}"
      BYPRODUCTS ${copy}
      COMMAND "${CMAKE_COMMAND}" "-DQCONV=$<TARGET_FILE:qconv::qconv>" "-DOPTIONS=${options}"
              "-DINPUT=${input}" "-DDESTINATION=${destination}" "-DOUTPUT=${output}"
              -P "${step}"
      WORKING_DIRECTORY "${destination}"
      DEPENDS "${input}" qconv::qconv "${step}"
      COMMENT "Converting ${shown}"
      VERBATIM)
  endforeach()
  set(${variable} "${results}" PARENT_SCOPE)
endfunction()
