# Tests of the terminal text plane and its decoders.
vyx_add_test(term_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/term/textplane_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/term/decoder_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/term/robust_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/term/escparser_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/term/ansidemo_test.cpp
  LIBS vyx_term TIMEOUT 120)

# Real programs, vttest and ANSI art through our decoder and libvterm.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(VTERM IMPORTED_TARGET vterm)
endif()
if(VTERM_FOUND)
  vyx_add_test(term_corpus_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/term/corpus_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/term/ansiart_test.cpp
    LIBS vyx_term PkgConfig::VTERM TIMEOUT 600 LABELS interop)
  if(TARGET vyxterm)
    vyx_add_test(term_vttest_test
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/term/vttest_test.cpp
      LIBS vyx_term vyx_defaults PkgConfig::VTERM TIMEOUT 600 LABELS interop)
    target_compile_definitions(term_vttest_test PRIVATE VYXTERM_PATH="$<TARGET_FILE:vyxterm>")
    add_dependencies(term_vttest_test vyxterm)
  endif()
endif()
