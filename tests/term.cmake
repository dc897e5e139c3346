# Tests of the terminal text plane and its decoders.
vyx_add_test(term_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/term/textplane_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/term/decoder_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/term/robust_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/term/ansidemo_test.cpp
  LIBS vyx_term TIMEOUT 120)
