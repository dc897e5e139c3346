# Files written whole: a temporary file in the same directory, then a rename.
add_library(vyx_files STATIC ${CMAKE_CURRENT_LIST_DIR}/wholefile.cpp)
