# The platform layer: window, input queue, events, clock, speaker, Ctrl-Break
# and the other caught signals, the script runner, running programs and
# finding files.
add_library(vyx_platform STATIC
  ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctrlbrk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dirlist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/endsignals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filematch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fitscale.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keynames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keytrans.cpp
  ${CMAKE_CURRENT_LIST_DIR}/overlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdlkeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sigwatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speaker.cpp)
target_link_libraries(vyx_platform PRIVATE SDL2::SDL2)
target_link_libraries(vyx_platform PUBLIC vyx_graphics Threads::Threads ${CMAKE_DL_LIBS})
