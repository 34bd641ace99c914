# Tests of the drawing layer.
tavorin_add_test(gui_region_tests SOURCES RegionTests.cpp LIBS tavorin_gui tavorin_test_storage_environment)
tavorin_add_test(gui_drawing_tests SOURCES DrawingTests.cpp ColourTests.cpp LIBS tavorin_gui tavorin_test_storage_environment)
tavorin_add_test(gui_bitmap_tests SOURCES BitmapTests.cpp LIBS tavorin_gui tavorin_test_storage_environment)
find_package(PNG REQUIRED)
tavorin_add_test(gui_bitmap_cache_tests SOURCES BitmapCacheTests.cpp LIBS tavorin_gui tavorin_test_storage_environment PNG::PNG)
# The pixel library's opener against a stand-in library in the program's library folder of the
# test (its "lib" beside the test's folder), which the opener searches first.
if(TAVORIN_TESTS)
  set(pixel_opener_dir ${CMAKE_CURRENT_BINARY_DIR}/pixel-opener)
  add_library(fake_brokka MODULE ${CMAKE_CURRENT_LIST_DIR}/FakeBrokka.cpp)
  target_include_directories(fake_brokka PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(fake_brokka PROPERTIES PREFIX "lib" OUTPUT_NAME brokka SUFFIX ".so"
                        LIBRARY_OUTPUT_DIRECTORY ${pixel_opener_dir}/lib)
endif()
tavorin_add_test(gui_pixel_library_opener_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/PixelLibraryOpenerTests.cpp
  LIBS tavorin_gui tavorin_test_storage_environment)
if(TARGET gui_pixel_library_opener_tests)
  set_target_properties(gui_pixel_library_opener_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${pixel_opener_dir}/app)
  add_dependencies(gui_pixel_library_opener_tests fake_brokka)
endif()
