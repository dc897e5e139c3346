vyx_add_test(comm_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/comm/commport_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/comm/lines_test.cpp
  LIBS vyx_comm TIMEOUT 60)
vyx_add_test(comm_interop_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/comm/interop_test.cpp
  LIBS vyx_comm LABELS interop TIMEOUT 60)
