# Kermit throughput, line efficiency and noise runs against gkermit talking
# to gkermit over the same kind of line (the line simulator of the tests).
vyx_add_bench(kermit_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kermit_bench.cpp
  LIBS vyx_xfer)
target_compile_definitions(kermit_bench PRIVATE VYX_LINESIM="$<TARGET_FILE:linesim>")
add_dependencies(kermit_bench linesim)
