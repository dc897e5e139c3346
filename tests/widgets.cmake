# Tests of the basic widgets, the pictures and the logo.  Every test here
# names a label: vyx_add_test needs one for its ENVIRONMENT and TIMEOUT to
# reach the tests.
vyx_add_test(widget_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui/widget_panel_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gui/widget_button_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gui/widget_bitmap_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gui/widget_pcx_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gui/widget_sheet_test.cpp
  LIBS vyx_widgets
  LABELS widgets
  TIMEOUT 60)

vyx_add_test(widget_pcx_interop_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui/widget_pcx_interop_test.cpp
  LIBS vyx_widgets
  LABELS interop
  TIMEOUT 60)
target_compile_definitions(widget_pcx_interop_test PRIVATE
  VYX_LOGO_FILE="${PROJECT_BINARY_DIR}/app/vyxlogo.pcx")
add_dependencies(widget_pcx_interop_test vyx_logo_pcx)

vyx_add_test(widget_logo_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui/widget_logo_test.cpp
  LIBS vyx_logo
  LABELS widgets
  TIMEOUT 60)
target_compile_definitions(widget_logo_test PRIVATE
  VYX_LOGO_FILE="${PROJECT_BINARY_DIR}/app/vyxlogo.pcx")

# The PCX and image-block loaders under libFuzzer, for about thirty seconds,
# when clang and its fuzzer library are there (else skipped).
add_test(NAME widget_pcx_fuzz
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/fuzz/run_pcx_fuzz.sh ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/pcx_fuzz 30)
set_tests_properties(widget_pcx_fuzz PROPERTIES LABELS fuzz SKIP_RETURN_CODE 77 TIMEOUT 240)

# Scroll bars, windows, radio panels and select bars.
if(TARGET vyx_dialogs)
  vyx_add_test(dlg_widgets_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui/dlg_scrollbar_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/gui/dlg_windows_test.cpp
    LIBS vyx_dialogs vyx_mainmenus vyx_menus
    LABELS widgets)
  target_compile_definitions(dlg_widgets_test PRIVATE VYX_MENU_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  vyx_add_test(dlg_filedlg_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui/dlg_filedlg_test.cpp
    LIBS vyx_dialogs vyx_mainmenus vyx_menus
    LABELS widgets)
  target_compile_definitions(dlg_filedlg_test PRIVATE VYX_MENU_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
