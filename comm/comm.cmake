add_library(vyx_comm STATIC
  ${CMAKE_CURRENT_LIST_DIR}/commport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/portlines.cpp)
target_link_libraries(vyx_comm PUBLIC vyx_lines vyx_platform Threads::Threads)
