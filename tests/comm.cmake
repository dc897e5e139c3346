add_executable(comm_probe ${CMAKE_CURRENT_LIST_DIR}/comm/probe.cpp)
target_link_libraries(comm_probe PRIVATE vyx_comm)

vyx_add_test(comm_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/comm/commport_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/comm/lines_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/comm/drain_test.cpp
  LIBS vyx_comm TIMEOUT 60)
add_dependencies(comm_test comm_probe)
target_compile_definitions(comm_test PRIVATE VYX_COMM_PROBE="$<TARGET_FILE:comm_probe>")

vyx_add_test(comm_interop_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/comm/interop_test.cpp
  LIBS vyx_comm LABELS interop TIMEOUT 60)

vyx_add_test(comm_modem_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/comm/modem_test.cpp
  LIBS vyx_comm TIMEOUT 120)
