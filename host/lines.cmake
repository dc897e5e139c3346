add_library(vyx_lines STATIC
  ${CMAKE_CURRENT_LIST_DIR}/line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serialline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ptyline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/execline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcpline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pairline.cpp)
target_link_libraries(vyx_lines PUBLIC Threads::Threads)
