# Pixel-exact tests of the graphics library on its real surface.
vyx_add_test(graphics_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host/graphics_test.cpp
  LIBS vyx_graphics
  LABELS graphics
  TIMEOUT 60)
