# Tests of the window-library glue, over the library's headless backend.
if(TAVORIN_TESTS)
  add_library(gui_glue_test_kit OBJECT ${CMAKE_CURRENT_LIST_DIR}/GlueTestKit.cpp)
  target_link_libraries(gui_glue_test_kit PUBLIC tavorin_gui gdi GTest::gtest)
  # The fixture and main of the tests in a real X server; link skarv_x_test_kit beside it.
  add_library(gui_screen_test_kit OBJECT ${CMAKE_CURRENT_LIST_DIR}/ScreenTestKit.cpp)
  target_link_libraries(gui_screen_test_kit PUBLIC tavorin_gui skarv_x_test_kit GTest::gtest)
endif()
tavorin_add_test(gui_glue_calls_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlueCallsTests.cpp
  LIBS tavorin_gui tavorin_test_storage_environment ENV SKARV_BACKEND=headless)
tavorin_add_test(gui_glue_views_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlueViewsTests.cpp
  LIBS tavorin_gui gui_glue_test_kit tavorin_test_storage_environment ENV SKARV_BACKEND=headless)
tavorin_add_test(gui_glue_windows_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlueWindowsTests.cpp
  LIBS tavorin_gui gui_glue_test_kit tavorin_test_storage_environment ENV SKARV_BACKEND=headless)
# The same glue over SDL2 in a real X server (a private Xvfb when there is no display); the test
# finds the library's small windows through SDL.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
tavorin_add_test(gui_glue_screen_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlueScreenTests.cpp
  LIBS tavorin_gui gui_glue_test_kit gui_screen_test_kit skarv_x_test_kit tavorin_test_storage_environment PkgConfig::SDL2
  ENV ASAN_OPTIONS=detect_leaks=0)
tavorin_add_test(gui_glue_resources_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlueResourcesTests.cpp
  LIBS tavorin_gui gui_glue_test_kit tavorin_test_storage_environment ENV SKARV_BACKEND=headless)
if(TARGET gui_glue_resources_tests)
  tavorin_add_resources(gui_glue_resources_tests MANIFEST ${CMAKE_CURRENT_LIST_DIR}/data/glue-resources.list)
endif()
tavorin_add_test(gui_glue_interaction_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlueInteractionTests.cpp
  LIBS tavorin_gui gui_glue_test_kit tavorin_test_storage_environment ENV SKARV_BACKEND=headless)
tavorin_add_test(gui_glue_file_dialogs_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlueFileDialogsTests.cpp
  LIBS tavorin_gui gui_glue_test_kit tavorin_test_storage_environment ENV SKARV_BACKEND=headless)
tavorin_add_test(gui_glue_static_layoutables_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/StaticLayoutablesTests.cpp
  LIBS tavorin_gui)
find_package(PNG REQUIRED)
tavorin_add_test(gui_glue_icons_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/IconsTests.cpp
  LIBS tavorin_gui gui_glue_test_kit tavorin_test_storage_environment PNG::PNG ENV SKARV_BACKEND=headless)
tavorin_add_test(gui_glue_view_queries_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ViewQueriesTests.cpp
  LIBS tavorin_gui gui_glue_test_kit tavorin_test_storage_environment ENV SKARV_BACKEND=headless)
