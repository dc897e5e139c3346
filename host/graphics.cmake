# The graphics library: the surface, the rasteriser, the 8 by 8 font and the PNG writer.
add_library(vyx_graphics STATIC
  ${CMAKE_CURRENT_LIST_DIR}/graphics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font8x8.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pngwriter.cpp)
target_link_libraries(vyx_graphics PUBLIC Threads::Threads)
target_link_libraries(vyx_graphics PRIVATE PNG::PNG)
