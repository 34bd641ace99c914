find_package(PNG REQUIRED)
tavorin_add_test(bindings_lumso_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LumsoBindingTests.cpp
  LIBS tavorin_bindings tavorin_test_storage_environment PNG::PNG)
