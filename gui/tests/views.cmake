# Tests of the framework's views and their geometry.
tavorin_add_test(gui_row_geometry_tests SOURCES RowGeometryTests.cpp LIBS tavorin_gui tavorin_test_storage_environment)
find_package(PNG REQUIRED)
tavorin_add_test(gui_views_tests SOURCES ViewsTests.cpp
  LIBS tavorin_gui gui_glue_test_kit tavorin_test_storage_environment PNG::PNG ENV SKARV_BACKEND=headless)
# The splash screen in a real window (a private Xvfb when there is no display).
tavorin_add_test(gui_splash_window_test SOURCES SplashWindowTests.cpp
  LIBS tavorin_gui gui_screen_test_kit skarv_x_test_kit tavorin_test_storage_environment ENV SKARV_BACKEND=sdl ASAN_OPTIONS=detect_leaks=0)
tavorin_add_test(gui_interactive_views_tests SOURCES InteractiveViewsTests.cpp
  LIBS tavorin_gui gui_glue_test_kit tavorin_test_storage_environment PNG::PNG ENV SKARV_BACKEND=headless)
# The same controls in a real window, dragged with xdotool (a private Xvfb when there is no display).
tavorin_add_test(gui_interactive_views_window_test SOURCES InteractiveViewsWindowTests.cpp
  LIBS tavorin_gui gui_screen_test_kit skarv_x_test_kit tavorin_test_storage_environment ENV SKARV_BACKEND=sdl ASAN_OPTIONS=detect_leaks=0)
