# The platform layer: window, input queue, events, clock, speaker, Ctrl-Break,
# the script runner, and the mouse and keyboard functions of the toolkit.
add_library(vyx_platform STATIC
  ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctrlbrk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keynames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keytrans.cpp
  ${CMAKE_CURRENT_LIST_DIR}/overlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdlkeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speaker.cpp
  ${PROJECT_SOURCE_DIR}/gui/gmouse.cpp
  ${PROJECT_SOURCE_DIR}/gui/keyboard.cpp)
if(TARGET SDL2::SDL2)
  target_link_libraries(vyx_platform PRIVATE SDL2::SDL2)
else()
  target_include_directories(vyx_platform PRIVATE ${SDL2_INCLUDE_DIRS})
  target_link_libraries(vyx_platform PRIVATE ${SDL2_LIBRARIES})
endif()
target_link_libraries(vyx_platform PUBLIC vyx_graphics Threads::Threads ${CMAKE_DL_LIBS})
