# Tests of the progress window, over the library's headless backend.
tavorin_add_test(gui_progress_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgressWindowTests.cpp
  LIBS tavorin_gui gui_glue_test_kit tavorin_test_storage_environment ENV SKARV_BACKEND=headless)
# The transient analysis with its progress window over SDL2 in a real X server (a private Xvfb
# when there is no display), stopped by a real click.
tavorin_add_test(gui_progress_screen_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgressScreenTests.cpp
  LIBS tavorin_gui tavorin_document tavorin_engine gui_screen_test_kit skarv_x_test_kit tavorin_test_storage_environment
  ENV ASAN_OPTIONS=detect_leaks=0)
