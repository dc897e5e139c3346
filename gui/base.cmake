# The toolkit's mouse and keyboard over the platform layer, then the graphics
# screen and the widget base.
add_library(vyx_guiinput STATIC
  ${CMAKE_CURRENT_LIST_DIR}/gmouse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modal.cpp)
target_link_libraries(vyx_guiinput PUBLIC vyx_platform)

add_library(vyx_guibase STATIC
  ${CMAKE_CURRENT_LIST_DIR}/screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gbase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/saveunder.cpp)
target_link_libraries(vyx_guibase PUBLIC vyx_guiinput vyx_graphics vyx_platform vyx_ems)
