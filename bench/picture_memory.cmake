# bench_picture_memory: time and peak memory of loading a 48-megapixel JPEG as the background,
# reduced to a screen's size against a plain full-size decode, and whether repeated loads leak.
# It prints figures and judges nothing.
add_executable(bench_picture_memory
  ${CMAKE_CURRENT_LIST_DIR}/picture_memory.cpp ${CMAKE_CURRENT_LIST_DIR}/ProcessMemory.h
  ${CMAKE_CURRENT_LIST_DIR}/../tests/qt/shell/PictureFixtures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/qt/shell/PictureFixtures.h)
target_include_directories(bench_picture_memory PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests/qt/shell)
target_link_libraries(bench_picture_memory PRIVATE tikora_forms JPEG::JPEG)

# bench_picture_cases: time and peak memory of loading each kind of picture, good or hostile.
add_executable(bench_picture_cases
  ${CMAKE_CURRENT_LIST_DIR}/picture_cases.cpp ${CMAKE_CURRENT_LIST_DIR}/ProcessMemory.h
  ${CMAKE_CURRENT_LIST_DIR}/../tests/qt/shell/PictureFixtures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/qt/shell/PictureFixtures.h)
target_include_directories(bench_picture_cases PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests/qt/shell)
target_link_libraries(bench_picture_cases PRIVATE tikora_forms JPEG::JPEG)
