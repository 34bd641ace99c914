# Tests of the drawing layer.
tavorin_add_test(gui_region_tests SOURCES RegionTests.cpp LIBS tavorin_gui tavorin_test_storage_environment)
tavorin_add_test(gui_drawing_tests SOURCES DrawingTests.cpp ColourTests.cpp LIBS tavorin_gui tavorin_test_storage_environment)
