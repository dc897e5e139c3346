vyx_add_bench(comm_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/comm_bench.cpp LIBS vyx_comm)
