# The audio card library's binding, against the real libljudra.so.
tavorin_add_test(bindings_ljudra_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LjudraBindingTests.cpp ${CMAKE_CURRENT_LIST_DIR}/DriverSettingsTests.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DriverSpecHelpersTests.cpp
  LIBS tavorin_bindings tavorin_test_storage_environment)
