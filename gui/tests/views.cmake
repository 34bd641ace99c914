# Tests of the framework's views and their geometry.
tavorin_add_test(gui_row_geometry_tests SOURCES RowGeometryTests.cpp LIBS tavorin_gui tavorin_test_storage_environment)
