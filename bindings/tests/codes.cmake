tavorin_add_test(bindings_codes_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CodesTests.cpp
  LIBS tavorin_bindings tavorin_test_storage_environment)
