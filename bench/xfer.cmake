# Xmodem / Ymodem throughput and line efficiency against lrzsz talking to
# lrzsz over the same kind of line (the line simulator of the tests).
add_executable(xfer_grecv ${CMAKE_CURRENT_LIST_DIR}/grecv.cpp)

vyx_add_bench(xfer_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xfer_bench.cpp
  LIBS vyx_xfer)
target_compile_definitions(xfer_bench PRIVATE VYX_LINESIM="$<TARGET_FILE:linesim>"
  VYX_PEERDELAY="$<TARGET_FILE:xfer_peerdelay>" VYX_GRECV="$<TARGET_FILE:xfer_grecv>")
add_dependencies(xfer_bench linesim xfer_peerdelay xfer_grecv)

# Zmodem through a damaged line, ours against lrzsz talking to lrzsz.
vyx_add_bench(zmodem_noise
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/zmodem_noise.cpp
  LIBS vyx_xfer)
target_compile_definitions(zmodem_noise PRIVATE VYX_LINESIM="$<TARGET_FILE:linesim>"
  VYX_PEERDELAY="$<TARGET_FILE:xfer_peerdelay>")
add_dependencies(zmodem_noise linesim xfer_peerdelay)
