vyx_add_bench(bench_idle SOURCES ${CMAKE_CURRENT_LIST_DIR}/idle.cpp
              ${CMAKE_CURRENT_LIST_DIR}/idle_child.cpp)
add_dependencies(bench_idle vyxterm)
