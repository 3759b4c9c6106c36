# qconv_convert(): converts include files with qconv as a step of the build.
#
#   qconv_convert(<variable> FILES <file>... [DESTINATION <dir>] [CASE_SENSITIVE])
#
# Each file is copied into DESTINATION (CMAKE_CURRENT_BINARY_DIR when it is
# not given; a relative one is taken from there) and converted there, by its
# bare name from inside that folder, so that a deep build folder never meets
# qconv's limit on the length of a name. A file is converted again when it
# changes or when qconv does. CASE_SENSITIVE runs qconv with -z. A file that
# is neither there nor made by a rule of the build stops the configuration,
# as do lists that would lose a file. Renaming or dropping a file leaves its
# copy and .def of earlier builds in DESTINATION, as CMake leaves the outputs
# of a rule that is gone (ninja -t cleandead removes them). <variable> gets
# the paths of the .def files, for the DEPENDS of a custom target:
#
#   qconv_convert(converted FILES include/a.inc include/b.asm)
#   add_custom_target(converted_includes ALL DEPENDS ${converted})
#
# The .def files are no sources of a target: CMake takes .def sources for
# linker module definitions on Windows toolchains.
#
# Needs the executable target qconv::qconv: the installed package's, or the
# ALIAS that qconv's own build defines (add_subdirectory, FetchContent).
# A cross build cannot run the qconv it builds for the target, so with
# qconv's sources in the build it runs, in this order: QCONV_EXECUTABLE; a
# qconv of the same version installed on the build machine, found as
# find_package(qconv <version> EXACT NO_CMAKE_FIND_ROOT_PATH) finds it; the
# target's qconv through CMAKE_CROSSCOMPILING_EMULATOR. With none of them the
# configuration stops at the first qconv_convert(). With a qconv of this
# machine, the one of the sources is left out of the default build unless
# the project installs it (QCONV_INSTALL).
include_guard(GLOBAL)

set(QCONV_EXECUTABLE "" CACHE FILEPATH "A qconv that runs on the build machine, for qconv_convert() (a cross build needs one)")

# The command that runs qconv in the build steps and what the steps depend
# on, chosen once for the whole configuration.
function(_qconv_convert_program command depends)
  get_property(chosen GLOBAL PROPERTY _qconv_convert_command SET)
  if(NOT chosen)
    _qconv_convert_choose_program(chosen_command chosen_depends)
    set_property(GLOBAL PROPERTY _qconv_convert_command "${chosen_command}")
    set_property(GLOBAL PROPERTY _qconv_convert_depends "${chosen_depends}")
    if(NOT chosen_depends STREQUAL "qconv::qconv")
      _qconv_convert_leave_out_own_build()
    endif()
  endif()
  get_property(chosen_command GLOBAL PROPERTY _qconv_convert_command)
  get_property(chosen_depends GLOBAL PROPERTY _qconv_convert_depends)
  set(${command} "${chosen_command}" PARENT_SCOPE)
  set(${depends} "${chosen_depends}" PARENT_SCOPE)
endfunction()

# With a qconv of this machine chosen, the qconv of the sources brought in
# (a cross build's, for the target) is built only where something needs it:
# out of the project's default build, unless the project installs it.
function(_qconv_convert_leave_out_own_build)
  get_target_property(version qconv::qconv QCONV_SOURCE_VERSION)
  if(NOT version)
    return()
  endif()
  get_target_property(folder qconv::qconv SOURCE_DIR)
  get_directory_property(installs DIRECTORY "${folder}" DEFINITION QCONV_INSTALL)
  if(installs)
    return()
  endif()
  get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
  set_property(TARGET ${targets} PROPERTY EXCLUDE_FROM_ALL ON)
endfunction()

function(_qconv_convert_choose_program command depends)
  set(built "$<TARGET_FILE:qconv::qconv>")
  if(QCONV_EXECUTABLE)
    if(NOT EXISTS "${QCONV_EXECUTABLE}" OR IS_DIRECTORY "${QCONV_EXECUTABLE}")
      message(FATAL_ERROR "qconv_convert: QCONV_EXECUTABLE is ${QCONV_EXECUTABLE}, which is no program")
    endif()
    set(${command} "${QCONV_EXECUTABLE}" PARENT_SCOPE)
    set(${depends} "${QCONV_EXECUTABLE}" PARENT_SCOPE)
    return()
  endif()
  # The installed package's qconv is the build machine's: a cross build
  # finds it outside the target's root.
  get_target_property(version qconv::qconv QCONV_SOURCE_VERSION)
  if(NOT CMAKE_CROSSCOMPILING OR NOT version)
    set(${command} "${built}" PARENT_SCOPE)
    set(${depends} qconv::qconv PARENT_SCOPE)
    return()
  endif()

  find_package(qconv ${version} EXACT CONFIG QUIET NO_CMAKE_FIND_ROOT_PATH NO_CMAKE_INSTALL_PREFIX)
  if(qconv_FOUND AND EXISTS "${qconv_EXECUTABLE}")
    message(STATUS "qconv_convert: cross-compiling, with the qconv ${version} of this machine: ${qconv_EXECUTABLE}")
    set(${command} "${qconv_EXECUTABLE}" PARENT_SCOPE)
    set(${depends} "${qconv_EXECUTABLE}" PARENT_SCOPE)
    return()
  endif()
  set(other_version "")
  if(qconv_CONSIDERED_VERSIONS)
    list(GET qconv_CONSIDERED_CONFIGS 0 other_config)
    list(GET qconv_CONSIDERED_VERSIONS 0 other)
    cmake_path(GET other_config PARENT_PATH other_config)
    set(other_version "the qconv installed with ${other_config} is version ${other}, not ${version}, the version of the sources built here")
  endif()
  get_target_property(emulator qconv::qconv CROSSCOMPILING_EMULATOR)
  if(emulator)
    list(JOIN emulator " " shown)
    if(other_version)
      message(WARNING "qconv_convert: ${other_version}; the target's qconv runs through ${shown} instead")
    endif()
    message(STATUS "qconv_convert: cross-compiling, with the target's qconv run through ${shown}")
    set(${command} ${emulator} "${built}" PARENT_SCOPE)
    set(${depends} qconv::qconv PARENT_SCOPE)
    return()
  endif()
  if(other_version)
    set(other_version "\n(${other_version}.)")
  endif()
  message(FATAL_ERROR "qconv_convert: this build cross-compiles, so the qconv it builds runs on the target, "
    "not on this machine. Give qconv_convert() a qconv that runs here, in one of three ways:\n"
    "  -DQCONV_EXECUTABLE=<a qconv built for this machine>\n"
    "  qconv ${version} installed on this machine, where "
    "find_package(qconv ${version} EXACT NO_CMAKE_FIND_ROOT_PATH) finds it (its prefix in CMAKE_PREFIX_PATH)\n"
    "  CMAKE_CROSSCOMPILING_EMULATOR (in the toolchain file, or with -D) set to a command that runs "
    "the target's programs here, such as qemu-user's"
    "${other_version}")
endfunction()

# An input that is not there when the configuration ends and that no rule
# of the build makes would fail the build with the build tool's "no rule to
# make" message: it stops the configuration instead. The check waits for the
# end, so that the rule or the step that makes an input may follow the call,
# and asks every folder, each of which knows the outputs of its own rules.
function(_qconv_convert_folders folder result)
  set(folders "${folder}")
  get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    _qconv_convert_folders("${subfolder}" below)
    list(APPEND folders ${below})
  endforeach()
  set(${result} "${folders}" PARENT_SCOPE)
endfunction()

function(_qconv_convert_check_inputs)
  _qconv_convert_folders("${CMAKE_SOURCE_DIR}" folders)
  get_property(files GLOBAL PROPERTY _qconv_convert_absent_files)
  get_property(inputs GLOBAL PROPERTY _qconv_convert_absent_inputs)
  set(refused "")
  foreach(file input IN ZIP_LISTS files inputs)
    set(made OFF)
    foreach(folder IN LISTS folders)
      get_source_file_property(generated "${input}" DIRECTORY "${folder}" GENERATED)
      if(generated)
        set(made ON)
      endif()
    endforeach()
    if(NOT made AND NOT EXISTS "${input}")
      list(APPEND refused "${file}: no such file, and no rule of this build makes ${input}")
    endif()
  endforeach()
  if(refused)
    list(JOIN refused "\n  " refused)
    message(FATAL_ERROR "qconv_convert: cannot convert\n  ${refused}\n"
      "(file(GENERATE) writes its files after this check: set the source file property GENERATED on them.)")
  endif()
endfunction()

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
  # two inputs never write one .def, in one call or in two, and one input
  # is not converted twice into one .def. Outputs are compared with the case
  # of ASCII letters ignored, as qconv compares names: where the file system
  # ignores case, X.def and x.def are one file.
  get_property(outputs GLOBAL PROPERTY _qconv_convert_outputs)
  get_property(sources GLOBAL PROPERTY _qconv_convert_sources)
  get_property(absolute_sources GLOBAL PROPERTY _qconv_convert_inputs)
  # qconv takes file arguments of at most this many characters.
  set(longest_argument 75)
  set(refused "")
  set(named_twice "")
  set(inputs "")
  set(names "")
  set(arguments "")
  set(results "")
  foreach(file IN LISTS arg_FILES)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE input)
    cmake_path(GET input FILENAME name)
    if(NOT EXISTS "${input}")
      get_property(deferred GLOBAL PROPERTY _qconv_convert_absent_files SET)
      if(NOT deferred)
        cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _qconv_convert_check_inputs)
      endif()
      set_property(GLOBAL APPEND PROPERTY _qconv_convert_absent_files "${file}")
      set_property(GLOBAL APPEND PROPERTY _qconv_convert_absent_inputs "${input}")
    endif()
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
    # The argument qconv is given: the bare name of the copy, with ./ before
    # a leading dash, which would make it an option.
    set(argument "${name}")
    if(argument MATCHES "^-")
      set(argument "./${argument}")
    endif()
    string(LENGTH "${argument}" length)
    if(length GREATER longest_argument)
      list(APPEND refused
           "${file}: qconv would be given ${argument}, ${length} characters, and it takes file arguments of at most ${longest_argument}")
      continue()
    endif()
    set(output "${destination}/${stem}.def")
    string(TOLOWER "${output}" output_key)
    list(FIND outputs "${output_key}" earlier)
    if(NOT earlier EQUAL -1)
      list(GET absolute_sources ${earlier} other_input)
      if(other_input STREQUAL input)
        if(NOT input IN_LIST named_twice)
          list(APPEND named_twice "${input}")
          list(APPEND refused "${file}: named twice, for one ${output}")
        endif()
      else()
        list(GET sources ${earlier} other)
        list(APPEND refused "${other} and ${file}: both would give ${output}")
      endif()
      continue()
    endif()
    list(APPEND outputs "${output_key}")
    list(APPEND sources "${file}")
    list(APPEND absolute_sources "${input}")
    list(APPEND inputs "${input}")
    list(APPEND names "${name}")
    list(APPEND arguments "${argument}")
    list(APPEND results "${output}")
  endforeach()
  if(refused)
    list(JOIN refused "\n  " refused)
    message(FATAL_ERROR "qconv_convert: cannot convert\n  ${refused}")
  endif()
  set_property(GLOBAL PROPERTY _qconv_convert_outputs "${outputs}")
  set_property(GLOBAL PROPERTY _qconv_convert_sources "${sources}")
  set_property(GLOBAL PROPERTY _qconv_convert_inputs "${absolute_sources}")
  _qconv_convert_program(qconv qconv_depends)

  # The destination is there for the check of links below; each step makes
  # it again where it has been removed since.
  file(MAKE_DIRECTORY "${destination}")
  # A destination that is the input's folder, by its name or through a
  # link, takes no copy: the copy would be the input, which cleaning the
  # build would remove.
  file(REAL_PATH "${destination}" real_destination)
  foreach(input name argument output IN ZIP_LISTS inputs names arguments results)
    set(copy "${destination}/${name}")
    cmake_path(GET input PARENT_PATH input_folder)
    file(REAL_PATH "${input_folder}" real_input_folder)
    if(real_input_folder STREQUAL real_destination)
      set(copy "")
    endif()
    cmake_path(RELATIVE_PATH output BASE_DIRECTORY "${CMAKE_BINARY_DIR}" OUTPUT_VARIABLE shown)
    add_custom_command(OUTPUT "${output}"
      BYPRODUCTS ${copy}
      COMMAND "${CMAKE_COMMAND}" "-DQCONV=${qconv}" "-DOPTIONS=${options}"
              "-DINPUT=${input}" "-DDESTINATION=${destination}" "-DARGUMENT=${argument}" "-DOUTPUT=${output}"
              -P "${step}"
      DEPENDS "${input}" ${qconv_depends} "${step}"
      COMMENT "Converting ${shown}"
      VERBATIM)
  endforeach()
  set(${variable} "${results}" PARENT_SCOPE)
endfunction()
