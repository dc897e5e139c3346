vyx_add_test(app_config_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/config_test.cpp
             LIBS vyx_appcore TIMEOUT 30)

vyx_add_test(app_mainloop_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/mainloop_test.cpp
             LIBS vyx_app TIMEOUT 120 LABELS interop)
vyx_add_test(app_transfers_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/transfers_test.cpp
             LIBS vyx_app TIMEOUT 60)
vyx_add_test(app_setupdlg_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/setupdlg_test.cpp
             LIBS vyx_app TIMEOUT 60)
vyx_add_test(app_paste_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/paste_test.cpp
             ${CMAKE_CURRENT_LIST_DIR}/app/wintitle_test.cpp
             LIBS vyx_app TIMEOUT 30)
vyx_add_test(app_scrollkeys_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/scrollback_test.cpp
             ${CMAKE_CURRENT_LIST_DIR}/app/keyedit_test.cpp
             LIBS vyx_app TIMEOUT 60)

vyx_add_test(app_exitshot_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/exitshot_test.cpp
             LIBS vyx_app TIMEOUT 120)
target_compile_definitions(app_exitshot_test PRIVATE VYX_MENU_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

vyx_add_test(app_program_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/program_test.cpp
             ${PROJECT_SOURCE_DIR}/bench/idle_child.cpp
             LIBS vyx_appcore TIMEOUT 120 LABELS interop)
target_compile_definitions(app_program_test PRIVATE VYXTERM_PATH="$<TARGET_FILE:vyxterm>")
add_dependencies(app_program_test vyxterm)

vyx_add_test(app_lines_program_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/lines_program_test.cpp
             LIBS vyx_appcore TIMEOUT 180 LABELS interop)
target_compile_definitions(app_lines_program_test PRIVATE VYXTERM_PATH="$<TARGET_FILE:vyxterm>")
add_dependencies(app_lines_program_test vyxterm)

vyx_add_test(app_transfers_program_test
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/transfers_program_test.cpp
             LIBS vyx_appcore TIMEOUT 600 LABELS interop)
target_compile_definitions(app_transfers_program_test PRIVATE
                           VYXTERM_PATH="$<TARGET_FILE:vyxterm>"
                           VYX_PEERDELAY="$<TARGET_FILE:xfer_peerdelay>")
add_dependencies(app_transfers_program_test vyxterm xfer_peerdelay)
