# What both MinGW-w64 toolchain files share; each sets TIKORA_MINGW_TRIPLET and
# CMAKE_SYSTEM_PROCESSOR first. The "-posix" drivers give std::thread and std::mutex; the
# program is linked statically, so the threading runtime ends up inside the executable and not
# as a DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${TIKORA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIKORA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TIKORA_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TIKORA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
