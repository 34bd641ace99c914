# Tests of the toolbars over the real widget library and the window library's headless backend.
set(app_toolbars_test_libs tavorin_app gui_glue_test_kit tavorin_test_storage_environment)
tavorin_add_test(app_toolbars_presets_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolbars/EffectPresetsTests.cpp
  LIBS ${app_toolbars_test_libs} ENV SKARV_BACKEND=headless)
tavorin_add_test(app_toolbars_effects_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolbars/EffectToolbarsTests.cpp
  LIBS ${app_toolbars_test_libs} ENV SKARV_BACKEND=headless)
tavorin_add_test(app_toolbars_strip_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolbars/ToolbarsTests.cpp
  LIBS ${app_toolbars_test_libs} ENV SKARV_BACKEND=headless SDL_AUDIODRIVER=dummy)
# The effect toolbars in a real X server over SDL2 (a private Xvfb when there is no display).
tavorin_add_test(app_toolbars_screen_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolbars/EffectsScreenTests.cpp
  LIBS ${app_toolbars_test_libs} gui_screen_test_kit skarv_x_test_kit ENV ASAN_OPTIONS=detect_leaks=0)
# The document window's toolbar band in a real X server, driven by real input; it keeps a
# screenshot of the band in artefacts/.
tavorin_add_test(app_toolbars_band_screen_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolbars/ToolbarScreenTests.cpp
  LIBS tavorin_app gui_screen_test_kit skarv_x_test_kit tavorin_test_storage_environment
  ENV SDL_AUDIODRIVER=disk ASAN_OPTIONS=detect_leaks=0)
