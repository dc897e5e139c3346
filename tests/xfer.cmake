# Tests of the transfer protocols: the unit pieces, edge cases against a
# peer of our own on a pseudo-terminal, and runs against lrzsz.  The line
# simulator and a small library preloaded into the peers are built here.
add_executable(linesim ${CMAKE_CURRENT_LIST_DIR}/linesim/linesim.cpp)

# Preloaded into lrzsz, which is not built with the sanitizers: none here.
add_library(xfer_peerdelay SHARED ${CMAKE_CURRENT_LIST_DIR}/xfer/peerdelay.c)
set_property(TARGET xfer_peerdelay PROPERTY COMPILE_OPTIONS -Wall -Wextra)
set_property(TARGET xfer_peerdelay PROPERTY LINK_OPTIONS "")
target_link_libraries(xfer_peerdelay PRIVATE ${CMAKE_DL_LIBS})

set(_xfer_defs
  VYX_LINESIM="$<TARGET_FILE:linesim>"
  VYX_PEERDELAY="$<TARGET_FILE:xfer_peerdelay>")

vyx_add_test(xfer_unit_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xfer/crc_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/xfer/fltrstat_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/xfer/filenames_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/xfer/recvfile_test.cpp
  LIBS vyx_xfer
  TIMEOUT 60)

vyx_add_test(xfer_edge_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xfer/xy_edge_test.cpp
  LIBS vyx_xfer
  TIMEOUT 60)

vyx_add_test(xfer_ascii_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xfer/ascii_test.cpp
  LIBS vyx_xfer
  TIMEOUT 60)

vyx_add_test(xfer_zframe_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xfer/zframe_test.cpp
  LIBS vyx_xfer
  TIMEOUT 60)

vyx_add_test(xfer_zmodem_edge_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xfer/z_send_edge_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/xfer/z_recv_edge_test.cpp
  LIBS vyx_xfer
  TIMEOUT 120)

vyx_add_test(xfer_lrzsz_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xfer/xy_lrzsz_test.cpp
  LIBS vyx_xfer
  LABELS interop
  TIMEOUT 60)
target_compile_definitions(xfer_lrzsz_test PRIVATE ${_xfer_defs})
add_dependencies(xfer_lrzsz_test linesim xfer_peerdelay)

vyx_add_test(xfer_hostile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xfer/xy_hostile_test.cpp
  LIBS vyx_xfer
  LABELS interop
  TIMEOUT 120)
target_compile_definitions(xfer_hostile_test PRIVATE ${_xfer_defs})
add_dependencies(xfer_hostile_test linesim xfer_peerdelay)

vyx_add_test(xfer_zmodem_lrzsz_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xfer/z_lrzsz_test.cpp
  LIBS vyx_xfer
  LABELS interop
  TIMEOUT 120)
target_compile_definitions(xfer_zmodem_lrzsz_test PRIVATE ${_xfer_defs})
add_dependencies(xfer_zmodem_lrzsz_test linesim xfer_peerdelay)

vyx_add_test(xfer_kermit_edge_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xfer/kermit_edge_test.cpp
  LIBS vyx_xfer
  TIMEOUT 180)

vyx_add_test(xfer_kermit_peer_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xfer/kermit_peer_test.cpp
  LIBS vyx_xfer
  LABELS interop
  TIMEOUT 240)
target_compile_definitions(xfer_kermit_peer_test PRIVATE ${_xfer_defs})
add_dependencies(xfer_kermit_peer_test linesim)

vyx_add_test(xfer_rates_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xfer/xy_rates_test.cpp
  LIBS vyx_xfer
  LABELS interop
  TIMEOUT 300)
target_compile_definitions(xfer_rates_test PRIVATE ${_xfer_defs})
add_dependencies(xfer_rates_test linesim xfer_peerdelay)

vyx_add_test(xfer_modem_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xfer/modem_xfer_test.cpp
  LIBS vyx_xfer
  LABELS interop
  TIMEOUT 120)
target_compile_definitions(xfer_modem_test PRIVATE ${_xfer_defs})
add_dependencies(xfer_modem_test linesim xfer_peerdelay)

vyx_add_test(xfer_zmodem_rates_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xfer/z_rates_test.cpp
  LIBS vyx_xfer
  LABELS interop
  TIMEOUT 300)
target_compile_definitions(xfer_zmodem_rates_test PRIVATE ${_xfer_defs})
add_dependencies(xfer_zmodem_rates_test linesim xfer_peerdelay)
