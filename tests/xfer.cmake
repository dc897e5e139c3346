# Tests of the transfer protocols: the unit pieces, edge cases against a
# peer of our own on a pseudo-terminal, and runs against lrzsz.  The line
# simulator and a small library preloaded into the peers are built here.
add_executable(linesim ${CMAKE_CURRENT_LIST_DIR}/linesim/linesim.cpp)

# Preloaded into lrzsz, which is not built with the sanitizers: none here.
add_library(xfer_peerdelay SHARED ${CMAKE_CURRENT_LIST_DIR}/xfer/peerdelay.c)
set_property(TARGET xfer_peerdelay PROPERTY COMPILE_OPTIONS -Wall -Wextra)
set_property(TARGET xfer_peerdelay PROPERTY LINK_OPTIONS "")
target_link_libraries(xfer_peerdelay PRIVATE ${CMAKE_DL_LIBS})

# A test against outside peers through the line simulator, with the
# simulator's and the delay library's paths compiled in.
function(xfer_peer_test name source timeout)
  vyx_add_test(${name}
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/xfer/${source}
    LIBS vyx_xfer
    LABELS interop
    TIMEOUT ${timeout})
  target_compile_definitions(${name} PRIVATE
    VYX_LINESIM="$<TARGET_FILE:linesim>"
    VYX_PEERDELAY="$<TARGET_FILE:xfer_peerdelay>")
  add_dependencies(${name} linesim xfer_peerdelay)
endfunction()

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

xfer_peer_test(xfer_lrzsz_test xy_lrzsz_test.cpp 60)

xfer_peer_test(xfer_hostile_test xy_hostile_test.cpp 120)

xfer_peer_test(xfer_zmodem_lrzsz_test z_lrzsz_test.cpp 120)

vyx_add_test(xfer_kermit_edge_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xfer/kermit_edge_test.cpp
  LIBS vyx_xfer
  TIMEOUT 180)

xfer_peer_test(xfer_kermit_peer_test kermit_peer_test.cpp 240)

xfer_peer_test(xfer_rates_test xy_rates_test.cpp 300)

xfer_peer_test(xfer_modem_test modem_xfer_test.cpp 120)

xfer_peer_test(xfer_zmodem_rates_test z_rates_test.cpp 300)
