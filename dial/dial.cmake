# The dialing directory: the phone list file.
add_library(vyx_phonelist STATIC ${CMAKE_CURRENT_LIST_DIR}/phonelist.cpp)
target_link_libraries(vyx_phonelist PUBLIC vyx_files)

# The dialer, the directory window and the entry editor.
add_library(vyx_dial STATIC ${CMAKE_CURRENT_LIST_DIR}/dialer.cpp ${CMAKE_CURRENT_LIST_DIR}/dialmenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pledit.cpp)
target_link_libraries(vyx_dial PUBLIC vyx_phonelist vyx_xfer vyx_dialogs vyx_menus vyx_widgets vyx_comm vyx_platform)
