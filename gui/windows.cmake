# Scroll bars, windows, radio panels, select bars and the item-list helpers;
# the file selection dialog.
add_library(vyx_dialogs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/mids.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scrollbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wndow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/radiopanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/selectbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pathnames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dirlists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filedlg.cpp)
target_link_libraries(vyx_dialogs PUBLIC vyx_menus vyx_widgets vyx_guibase)
