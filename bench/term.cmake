# Throughput of the text plane and its ANSI decoder against libvterm.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
vyx_add_bench(term_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/term_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/termstreams.cpp
              LIBS vyx_term PkgConfig::VTERM)
