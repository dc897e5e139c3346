# The terminal text plane and its ANSI and VT100 decoders.
add_library(vyx_term STATIC
  ${CMAKE_CURRENT_LIST_DIR}/textplane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/escparser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sequences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cp437.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ansidecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vt100decoder.cpp)
target_link_libraries(vyx_term PUBLIC vyx_guibase)
