vyx_add_test(app_config_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/config_test.cpp
             LIBS vyx_appcore TIMEOUT 30)

if(TARGET vyx_app)
  vyx_add_test(app_mainloop_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/mainloop_test.cpp
               LIBS vyx_app TIMEOUT 120 LABELS interop)
endif()
