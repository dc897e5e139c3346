vyx_add_test(guibase_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui/base_test.cpp
             ${CMAKE_CURRENT_LIST_DIR}/gui/saveunder_test.cpp
             LIBS vyx_guibase TIMEOUT 60)
