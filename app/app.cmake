# The application shell.  vyx_appcore needs nothing but the standard library
# and the settings record; vyx_app and the program need the other subsystems.
add_library(vyx_appcore STATIC
  ${CMAKE_CURRENT_LIST_DIR}/options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keytable.cpp)
target_link_libraries(vyx_appcore PUBLIC vyx_defaults vyx_files)

add_library(vyx_app STATIC
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainloop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/confexit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scrnshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scrollback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyedit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/say.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paster.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wintitle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dosshell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setupdlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transfers.cpp)
target_link_libraries(vyx_app PUBLIC vyx_appcore vyx_dialogs vyx_dial vyx_xfer vyx_logo vyx_mainmenus vyx_menus vyx_widgets
                      vyx_term vyx_comm vyx_guibase vyx_platform)
target_compile_definitions(vyx_app PRIVATE VYX_VERSION="${PROJECT_VERSION}")

add_executable(vyxterm ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(vyxterm PRIVATE vyx_app Threads::Threads)
set_target_properties(vyxterm PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/app)
