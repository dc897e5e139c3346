add_library(vyx_ems STATIC ${CMAKE_CURRENT_LIST_DIR}/emmlib.cpp)
target_link_libraries(vyx_ems PUBLIC Threads::Threads)
