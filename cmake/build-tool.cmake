# The build tool, looked for before project() in qconv's own build: one that
# is missing stops the configuration naming it and its Debian package, where
# CMake would name no tool, or under the presets call the compiler broken
# (its check runs cmake/make-jobs, which runs make). The presets
# (QCONV_MAKE_JOBS) build with make through cmake/make-jobs, on as many jobs
# as the machine has processors; other generators, Ninja among them, run
# their own. CMake, as this, looks for the tool on the PATH.
block(SCOPE_FOR VARIABLES)
  set(make_jobs OFF)
  set(instead " or build with Ninja (Debian: apt-get install ninja-build), configuring a new build folder with -G Ninja")
  if(CMAKE_MAKE_PROGRAM OR NOT CMAKE_SOURCE_DIR STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    set(names "")
  elseif(CMAKE_GENERATOR STREQUAL "Unix Makefiles" AND QCONV_MAKE_JOBS)
    set(make_jobs ON)
    set(names make)
    set(tool make)
    set(package make)
    set(user "the presets build with make through cmake/make-jobs")
  elseif(CMAKE_GENERATOR STREQUAL "Unix Makefiles")
    set(names gmake make smake)
    set(tool make)
    set(package make)
    set(user "the generator Unix Makefiles builds with make")
  elseif(CMAKE_GENERATOR MATCHES "^Ninja")
    set(names ninja-build ninja samu)
    set(tool ninja)
    set(package ninja-build)
    set(user "the generator ${CMAKE_GENERATOR} builds with ninja")
    set(instead " or build with make (Debian: apt-get install make), configuring a new build folder with -G \"Unix Makefiles\"")
  else()
    set(names "")
  endif()
  if(names)
    find_program(QCONV_BUILD_TOOL_FOUND NAMES ${names} NAMES_PER_DIR NO_CACHE NO_DEFAULT_PATH PATHS ENV PATH)
    if(NOT QCONV_BUILD_TOOL_FOUND)
      message(FATAL_ERROR "qconv: there is no ${tool} on the PATH, and ${user}. "
        "Install it (Debian: apt-get install ${package}),${instead}.")
    endif()
  endif()
  if(make_jobs)
    set(CMAKE_MAKE_PROGRAM ${CMAKE_CURRENT_SOURCE_DIR}/cmake/make-jobs CACHE FILEPATH "make on every processor")
  endif()
endblock()
