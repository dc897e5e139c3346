# The platform layer: keys, keyboard, mouse, events, clock, display, scripts.
vyx_add_test(platform_input_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host/platform_keys_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/host/platform_input_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/host/platform_mouse_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/host/platform_events_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/host/platform_signals_test.cpp
  LIBS vyx_guiinput vyx_platform SDL2::SDL2 LABELS platform TIMEOUT 60)
vyx_add_test(platform_display_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host/platform_display_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/host/platform_script_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/host/fitscale_test.cpp
  LIBS vyx_guiinput vyx_platform LABELS platform TIMEOUT 60)
# The real window under Xvfb, driven by xdotool (both run as peers).
vyx_add_test(platform_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host/platform_window_test.cpp
  LIBS vyx_guiinput vyx_platform LABELS interop TIMEOUT 60)
