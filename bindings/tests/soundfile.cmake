tavorin_add_test(bindings_sound_file_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoundFileBindingTests.cpp
  LIBS tavorin_bindings tavorin_test_storage_environment)
