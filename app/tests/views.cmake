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
tavorin_add_test(app_views_knob_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/views/KnobViewTests.cpp
  LIBS ${app_views_test_libs} ENV SKARV_BACKEND=headless)
