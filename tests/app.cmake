vyx_add_test(app_config_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/config_test.cpp
             LIBS vyx_appcore TIMEOUT 30)
