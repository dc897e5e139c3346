# The transfer protocols: check values, the status window and tones, and
# ASCII, Xmodem, Ymodem, Zmodem and Kermit in both directions.
add_library(vyx_xfer STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ascii.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filenames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fltrstat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kpacket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/krecv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ksend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recvfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tones.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xysend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xyrecv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zframe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zsend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zrecv.cpp)
target_link_libraries(vyx_xfer PUBLIC vyx_defaults vyx_comm vyx_term vyx_dialogs vyx_widgets vyx_files
                      vyx_platform)
