# Tests of the editor views over the window library's headless backend.
tavorin_add_test(app_views_capture_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/views/MouseCaptureTests.cpp
  LIBS tavorin_app gui_glue_test_kit tavorin_test_storage_environment ENV SKARV_BACKEND=headless)
tavorin_add_test(app_views_detail_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/views/DetailViewTests.cpp
  LIBS tavorin_app gui_glue_test_kit tavorin_test_storage_environment ENV SKARV_BACKEND=headless)
