vyx_add_test(dial_phonelist_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/dial/phonelist_test.cpp
             LIBS vyx_phonelist TIMEOUT 30)
