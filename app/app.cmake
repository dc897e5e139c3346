# The parts of the application shell that need nothing but the standard library.
add_library(vyx_appcore STATIC
  ${CMAKE_CURRENT_LIST_DIR}/defaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keytable.cpp)
