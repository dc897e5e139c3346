# The main screen's five menus and their command table.
add_library(vyx_mainmenus STATIC
  ${CMAKE_CURRENT_LIST_DIR}/mainmenus.cpp)
target_link_libraries(vyx_mainmenus PUBLIC vyx_menus)
