# Tests of the editor views over the window library's headless backend.
find_package(PNG REQUIRED)
set(app_views_test_libs tavorin_app gui_glue_test_kit tavorin_test_storage_environment PNG::PNG)
tavorin_add_test(app_views_capture_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/views/MouseCaptureTests.cpp
  LIBS ${app_views_test_libs} ENV SKARV_BACKEND=headless)
tavorin_add_test(app_views_detail_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/views/DetailViewTests.cpp
  LIBS ${app_views_test_libs} ENV SKARV_BACKEND=headless)
tavorin_add_test(app_views_painter_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/views/PainterTests.cpp
  LIBS ${app_views_test_libs} ENV SKARV_BACKEND=headless)
tavorin_add_test(app_views_framed_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/views/FramedViewTests.cpp
  LIBS ${app_views_test_libs} ENV SKARV_BACKEND=headless)
tavorin_add_test(app_views_meter_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/views/MeterViewTests.cpp
  LIBS ${app_views_test_libs} ENV SKARV_BACKEND=headless)
tavorin_add_test(app_views_help_button_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/views/HelpButtonTests.cpp
  LIBS ${app_views_test_libs} ENV SKARV_BACKEND=headless)
tavorin_add_test(app_views_knob_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/views/KnobViewTests.cpp
  LIBS ${app_views_test_libs} ENV SKARV_BACKEND=headless)
tavorin_add_test(app_views_navigator_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/views/NavigatorTests.cpp
  LIBS ${app_views_test_libs} ENV SKARV_BACKEND=headless)
tavorin_add_test(app_views_group_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/views/GroupViewTests.cpp
  LIBS ${app_views_test_libs} ENV SKARV_BACKEND=headless)
# The display group in a real X server over SDL2 (a private Xvfb when there is no display).
tavorin_add_test(app_views_screen_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/views/GroupScreenTests.cpp
  LIBS ${app_views_test_libs} gui_screen_test_kit skarv_x_test_kit ENV ASAN_OPTIONS=detect_leaks=0)
