vyx_add_test(dial_phonelist_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/dial/phonelist_test.cpp
             LIBS vyx_phonelist TIMEOUT 30)

vyx_add_test(dial_dialer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/dial/dialer_test.cpp
             LIBS vyx_dial TIMEOUT 300)

vyx_add_test(dial_dialmenu_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/dial/dialmenu_test.cpp
             LIBS vyx_dial TIMEOUT 300)

vyx_add_test(dial_pledit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/dial/pledit_test.cpp
             LIBS vyx_dial TIMEOUT 120)
