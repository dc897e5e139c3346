vyx_add_bench(bench_wholeprog SOURCES ${CMAKE_CURRENT_LIST_DIR}/wholeprog.cpp
              ${CMAKE_CURRENT_LIST_DIR}/idle_child.cpp)
add_dependencies(bench_wholeprog vyxterm term_bench)
