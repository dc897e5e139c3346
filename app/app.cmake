# The application shell.  vyx_appcore needs nothing but the standard library;
# vyx_app and the program need the other subsystems and are set up once every
# piece of this folder has been read (the logo and the main menus are pieces
# of their own here).
add_library(vyx_appcore STATIC
  ${CMAKE_CURRENT_LIST_DIR}/defaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keytable.cpp)

function(_vyx_app_setup)
  set(_dir ${PROJECT_SOURCE_DIR}/app)
  foreach(_t vyx_platform vyx_guibase vyx_comm vyx_term vyx_menus vyx_mainmenus vyx_widgets)
    if(NOT TARGET ${_t})
      message(STATUS "vyxterm: waiting for ${_t}")
      return()
    endif()
  endforeach()
  add_library(vyx_app STATIC
    ${_dir}/startup.cpp
    ${_dir}/mainloop.cpp
    ${_dir}/dosshell.cpp)
  target_link_libraries(vyx_app PUBLIC vyx_appcore vyx_mainmenus vyx_menus vyx_widgets
                        vyx_term vyx_comm vyx_guibase vyx_platform)
  target_compile_definitions(vyx_app PRIVATE VYX_VERSION="${PROJECT_VERSION}")
  if(TARGET vyx_logo)
    target_link_libraries(vyx_app PUBLIC vyx_logo)
    target_compile_definitions(vyx_app PRIVATE VYX_HAVE_LOGO=1)
  endif()
  add_executable(vyxterm ${_dir}/main.cpp)
  target_link_libraries(vyxterm PRIVATE vyx_app Threads::Threads)
  set_target_properties(vyxterm PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/app)
endfunction()
cmake_language(DEFER CALL _vyx_app_setup)
