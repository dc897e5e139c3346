# Files written whole (a temporary file in the same directory, then a
# rename), and the calls a received file is made with inside its directory.
add_library(vyx_files STATIC ${CMAKE_CURRENT_LIST_DIR}/wholefile.cpp ${CMAKE_CURRENT_LIST_DIR}/files.cpp)
