# Cross-compiling the 32-bit Windows program on Debian with MinGW-w64
# (g++-mingw-w64-i686-posix), for the shops' 32-bit Windows.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TIKORA_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
