# format.cpp: the C++ of the host, the service and the tools matches the root .clang-format.
#
# Included from the root CMakeLists.txt it registers the test; the test runs this same file as a script
# (cmake -P), which lists the files at test time so new and renamed files are always covered.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  find_program(CLANG_FORMAT clang-format)
  find_package(Git QUIET)
  add_test(NAME format.cpp
    COMMAND ${CMAKE_COMMAND} -DCLANG_FORMAT=${CLANG_FORMAT} -DGIT=${GIT_EXECUTABLE}
            -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(format.cpp PROPERTIES TIMEOUT 300 LABELS format)
  return()
endif()

if(NOT CLANG_FORMAT OR NOT EXISTS "${CLANG_FORMAT}")
  message(FATAL_ERROR "clang-format was not found (Debian package clang-format; scripts/setup installs it)")
endif()

set(folders host service tools)
set(files)
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  # Tracked files plus new ones not yet added, leaving out what .gitignore leaves out (build trees).
  set(patterns)
  foreach(folder IN LISTS folders)
    list(APPEND patterns "${folder}/*.cpp" "${folder}/*.h")
  endforeach()
  execute_process(
    COMMAND ${GIT} ls-files --cached --others --exclude-standard -- ${patterns}
    WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE listed
    RESULT_VARIABLE git_status)
  if(NOT git_status EQUAL 0)
    message(FATAL_ERROR "git ls-files failed in ${SOURCE_DIR}")
  endif()
  string(REPLACE "\n" ";" listed "${listed}")
  foreach(path IN LISTS listed)
    # A file deleted in the working tree but still in the index is not there to check.
    if(path AND EXISTS "${SOURCE_DIR}/${path}")
      list(APPEND files "${SOURCE_DIR}/${path}")
    endif()
  endforeach()
else()
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
    list(APPEND files ${found})
  endforeach()
endif()
list(REMOVE_DUPLICATES files)
list(SORT files)

list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no C++ files found under ${folders} in ${SOURCE_DIR}")
endif()

execute_process(
  COMMAND ${CLANG_FORMAT} --dry-run --Werror --style=file ${files}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE format_status
  ERROR_VARIABLE format_report)
if(NOT format_status EQUAL 0)
  message("${format_report}")
  message(FATAL_ERROR "${count} files checked; the ones above differ from .clang-format "
                      "(fix with: clang-format -i --style=file <file>)")
endif()
message(STATUS "${count} C++ files match .clang-format")
