# Menu bar, status bar, text input field and the main screen's menus.
vyx_add_test(menu_bar_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui/menu_bar_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gui/menu_mainmenus_test.cpp
  LIBS vyx_mainmenus vyx_menus)
vyx_add_test(menu_statbar_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui/menu_statbar_test.cpp
  LIBS vyx_mainmenus vyx_menus)
vyx_add_test(menu_instrn_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui/menu_instrn_test.cpp
  LIBS vyx_mainmenus vyx_menus)
vyx_add_test(menu_screens_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui/menu_screens_test.cpp
  LIBS vyx_mainmenus vyx_menus)
# The reference pictures are found without the test environment too.
target_compile_definitions(menu_screens_test PRIVATE VYX_MENU_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
