# The audio card library's binding, against the real libljudra.so.
tavorin_add_test(bindings_ljudra_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LjudraBindingTests.cpp ${CMAKE_CURRENT_LIST_DIR}/DriverSettingsTests.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DriverSpecHelpersTests.cpp
  LIBS tavorin_bindings tavorin_test_storage_environment fake_login_manager)
# The real library behind a client whose next Idle a test scripts, beside the test program.
if(TARGET bindings_ljudra_test)
  add_library(scripted_ljudra SHARED ${CMAKE_CURRENT_LIST_DIR}/ScriptedLjudra.cpp)
  target_compile_definitions(scripted_ljudra PRIVATE REAL_LJUDRA_PATH="$<TARGET_FILE:ljudra>")
  target_link_libraries(scripted_ljudra PRIVATE ${CMAKE_DL_LIBS})
  set_target_properties(scripted_ljudra PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_dependencies(scripted_ljudra ljudra)
  add_dependencies(bindings_ljudra_test scripted_ljudra)
endif()
