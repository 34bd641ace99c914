# Tests of the program's skin.
tavorin_add_test(app_skin_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin/SkinTests.cpp
  LIBS tavorin_app tavorin_test_storage_environment)
