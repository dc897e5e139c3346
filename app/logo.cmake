# The start-up logo: the program that draws the picture, the picture itself
# (vyxlogo.pcx, written at build time beside the vyxterm program) and ShowLogo.
add_executable(vyx_logogen ${CMAKE_CURRENT_LIST_DIR}/logogen.cpp)
set_target_properties(vyx_logogen PROPERTIES OUTPUT_NAME logogen)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/app/vyxlogo.pcx
  COMMAND vyx_logogen ${PROJECT_BINARY_DIR}/app/vyxlogo.pcx
  DEPENDS vyx_logogen
  COMMENT "Drawing the logo vyxlogo.pcx")
add_custom_target(vyx_logo_pcx ALL DEPENDS ${PROJECT_BINARY_DIR}/app/vyxlogo.pcx)

add_library(vyx_logo STATIC ${CMAKE_CURRENT_LIST_DIR}/logo.cpp)
target_link_libraries(vyx_logo PUBLIC vyx_widgets vyx_appcore vyx_platform)
add_dependencies(vyx_logo vyx_logo_pcx)
