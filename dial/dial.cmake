# The dialing directory: the phone list file.
add_library(vyx_phonelist STATIC ${CMAKE_CURRENT_LIST_DIR}/phonelist.cpp)
target_link_libraries(vyx_phonelist PUBLIC vyx_files)
