# Configures and builds the Windows program with the `windows` preset, as `make windows` and
# `make windows-installer` do:
#   cmake -DSOURCE_DIR=... [-DLAUNCHER=ccache] -P build_windows.cmake
# The Linux build's compiler launcher (ccache) is passed on.
# Today's policies: under the old ones a quoted "configure" in if() would name the variable.
cmake_minimum_required(VERSION 3.25)
set(configure ${CMAKE_COMMAND} --preset windows)
if(LAUNCHER)
  list(APPEND configure -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()

foreach(step configure build installer)
  if(step STREQUAL "configure")
    set(command ${configure})
  elseif(step STREQUAL "build")
    set(command ${CMAKE_COMMAND} --build --preset windows --parallel 2)
  else()
    set(command ${CMAKE_COMMAND} --build --preset windows --target installer)
  endif()
  execute_process(COMMAND ${command} WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the Windows build failed at its ${step} step (${result})")
  endif()
endforeach()
