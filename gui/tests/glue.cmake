# Tests of the window-library glue, over the library's headless backend.
tavorin_add_test(gui_glue_calls_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlueCallsTests.cpp
  LIBS tavorin_gui tavorin_test_storage_environment
  ENV SKARV_BACKEND=headless)
