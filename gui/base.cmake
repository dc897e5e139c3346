# The graphics screen and the widget base.  Waits for the graphics library and
# the platform layer to exist, so the tree configures while they are written.
if(TARGET vyx_graphics AND TARGET vyx_platform)
  add_library(vyx_guibase STATIC
    ${CMAKE_CURRENT_LIST_DIR}/screen.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gbase.cpp)
  target_link_libraries(vyx_guibase PUBLIC vyx_graphics vyx_platform vyx_ems)
endif()
