# The graphics screen: the frame and its font (no outside libraries), and the window,
# keyboard and screenshot through SDL2 and libpng.
find_package(SDL2 QUIET CONFIG)
if(NOT TARGET SDL2::SDL2)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  add_library(SDL2::SDL2 ALIAS PkgConfig::SDL2)
endif()
find_package(PNG REQUIRED)

add_library(dos_host_graphics STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/font8x8.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/graphics_frame.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screen_window.cpp
)
target_link_libraries(dos_host_graphics PUBLIC dos_host SDL2::SDL2 PNG::PNG)
