# Menu bar, status bar and text input field.
add_library(vyx_menus STATIC
  ${CMAKE_CURRENT_LIST_DIR}/menubar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instrn.cpp)
target_link_libraries(vyx_menus PUBLIC vyx_widgets vyx_guibase)
