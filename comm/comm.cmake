# The settings record and its file, below everything that reads settings.
add_library(vyx_defaults STATIC ${CMAKE_CURRENT_LIST_DIR}/defaults.cpp)
target_link_libraries(vyx_defaults PUBLIC vyx_files)

add_library(vyx_comm STATIC
  ${CMAKE_CURRENT_LIST_DIR}/commreader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/commsettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/commstream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/portlines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hayesmodem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/telnet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modemline.cpp)
target_link_libraries(vyx_comm PUBLIC vyx_defaults vyx_lines vyx_platform Threads::Threads)
