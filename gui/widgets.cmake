# Basic widgets and pictures: panel, bevel, button, checkbox, rbutton, bitmap,
# graphic and icon.
add_library(vyx_widgets STATIC
  ${CMAKE_CURRENT_LIST_DIR}/panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bevel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/checkbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rbutton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graphic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icon.cpp)
target_link_libraries(vyx_widgets PUBLIC vyx_guibase)
