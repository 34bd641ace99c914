tavorin_add_test(bindings_arkel_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ArkelBindingTests.cpp
  LIBS tavorin_bindings tavorin_test_storage_environment)
