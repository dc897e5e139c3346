# Nothing above host/ includes an SDL, POSIX or other system header.
add_test(NAME layering_system_headers
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/layering/check_includes.sh ${PROJECT_SOURCE_DIR})
# The check itself finds an offending include (a fixture tree with one).
add_test(NAME layering_check_finds_offender
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/layering/check_includes.sh ${CMAKE_CURRENT_LIST_DIR}/layering/fixture)
set_tests_properties(layering_check_finds_offender PROPERTIES
  PASS_REGULAR_EXPRESSION "gui/bad_widget.cpp:3:")
