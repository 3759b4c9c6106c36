# The time that the packages give every file they hold, so that two builds
# of one source give the same bytes: SOURCE_DATE_EPOCH when it is set, else
# the date of the commit when the source is a git clone of its own, else
# midnight of the newest dated release in CHANGELOG.md.
# Usage: include() it, then qconv_source_date_epoch(<source folder> <variable>).
include_guard(GLOBAL)

function(qconv_source_date_epoch source result)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(${result} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()
  # Only the source's own clone: a copy of the source that sits inside
  # another repository has no commit of its own.
  find_program(git_program git)
  if(git_program)
    execute_process(COMMAND "${git_program}" rev-parse --show-toplevel
      WORKING_DIRECTORY "${source}" OUTPUT_VARIABLE top RESULT_VARIABLE status
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(status EQUAL 0)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${source}" real_source)
    endif()
    if(status EQUAL 0 AND top STREQUAL real_source)
      execute_process(COMMAND "${git_program}" log -1 --format=%ct
        WORKING_DIRECTORY "${source}" OUTPUT_VARIABLE time RESULT_VARIABLE status
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(status EQUAL 0 AND time MATCHES "^[0-9]+$")
        set(${result} "${time}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endif()
  file(STRINGS "${source}/CHANGELOG.md" releases REGEX "^## [0-9]+\\.[0-9]+\\.[0-9]+ - [0-9]+-[0-9]+-[0-9]+ *$")
  list(LENGTH releases count)
  if(count EQUAL 0)
    message(FATAL_ERROR "${source}/CHANGELOG.md has no dated release (## X.Y.Z - YYYY-MM-DD); set SOURCE_DATE_EPOCH")
  endif()
  # Newest first: the first dated section.
  list(GET releases 0 newest)
  string(REGEX MATCH "([0-9]+)-0*([0-9]+)-0*([0-9]+) *$" date "${newest}")
  set(year ${CMAKE_MATCH_1})
  set(month ${CMAKE_MATCH_2})
  set(day ${CMAKE_MATCH_3})
  # Days since 1970-01-01 of the proleptic Gregorian calendar, counted in
  # years that begin on the first of March, so that a leap day ends a year.
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR time "${days} * 86400")
  set(${result} "${time}" PARENT_SCOPE)
endfunction()
