# Fails when clang-format would change a C++ file under src/, tests/, bench/ or fuzz/, and
# names each such file with clang-format's own report.
#
#   cmake -DSOURCE_DIR=... -DCLANG_FORMAT=... -DGIT=... -P format.cmake
#
# The files are those git knows of, committed or not yet added (ignored ones left out), so a
# new file is checked before its first commit; without git, every file under those folders.

if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format not found (Debian package clang-format)")
endif()

set(_folders src tests bench fuzz)
set(_patterns)
foreach(_folder IN LISTS _folders)
  foreach(_extension cpp h hpp cc c)
    list(APPEND _patterns "${_folder}/*.${_extension}")
  endforeach()
endforeach()

set(_files)
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" ls-files --cached --others --exclude-standard -- ${_patterns}
                  WORKING_DIRECTORY "${SOURCE_DIR}"
                  OUTPUT_VARIABLE _listed RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "git ls-files failed in ${SOURCE_DIR}")
  endif()
  string(REPLACE "\n" ";" _listed "${_listed}")
  foreach(_file IN LISTS _listed)
    # A file deleted but not yet committed is still listed.
    if(_file AND EXISTS "${SOURCE_DIR}/${_file}")
      list(APPEND _files "${_file}")
    endif()
  endforeach()
else()
  file(GLOB_RECURSE _files RELATIVE "${SOURCE_DIR}" ${_patterns})
endif()
list(REMOVE_DUPLICATES _files)
list(LENGTH _files _count)
if(_count EQUAL 0)
  message(FATAL_ERROR "no C++ files found under ${SOURCE_DIR}")
endif()

execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${_files}
                WORKING_DIRECTORY "${SOURCE_DIR}"
                RESULT_VARIABLE _result ERROR_VARIABLE _report)
if(NOT _result EQUAL 0)
  message("${_report}")
  message(FATAL_ERROR "clang-format would change the files above; run clang-format -i on them")
endif()
message(STATUS "${_count} files formatted as .clang-format says")
