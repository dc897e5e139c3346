vyx_add_test(ems_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ems/ems_test.cpp LIBS vyx_ems TIMEOUT 30)
