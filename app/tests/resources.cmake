# The program's text resources, read through the window-library glue on the headless backend.
tavorin_add_test(app_resources_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramResourcesTests.cpp
  LIBS tavorin_app tavorin_gui gui_glue_test_kit tavorin_test_storage_environment ENV SKARV_BACKEND=headless)
