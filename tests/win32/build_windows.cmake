# Configures and builds the Windows programs with the `windows-i686` and `windows` presets, then
# the installer of both, as `make windows` and `make windows-installer` do:
#   cmake -DSOURCE_DIR=... [-DLAUNCHER=ccache] -P build_windows.cmake
# The Linux build's compiler launcher (ccache) is passed on.
# Today's policies: under the old ones a quoted "configure" in if() would name the variable.
cmake_minimum_required(VERSION 3.25)

function(run step)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the Windows build failed at its ${step} step (${result})")
  endif()
endfunction()

set(launcher)
if(LAUNCHER)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()

# The 32-bit program first: the installer made in the 64-bit build folder holds both.
foreach(preset windows-i686 windows)
  run("${preset} configure" ${CMAKE_COMMAND} --preset ${preset} ${launcher})
  run("${preset} build" ${CMAKE_COMMAND} --build --preset ${preset} --parallel 2)
endforeach()
run(installer ${CMAKE_COMMAND} --build --preset windows --target installer)
