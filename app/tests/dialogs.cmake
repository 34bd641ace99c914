# The program's dialogs over the real widget library and the window library's headless backend,
# answered by a scripted user.
tavorin_add_test(app_dialogs_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogs/DialogsTests.cpp
  LIBS tavorin_app gui_glue_test_kit tavorin_test_storage_environment ENV SKARV_BACKEND=headless)
# The same dialogs in real windows over SDL2 in an X server (a private Xvfb when there is no
# display), driven by real clicks and keys.
tavorin_add_test(app_dialogs_screen_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogs/DialogsScreenTests.cpp
  LIBS tavorin_app gui_screen_test_kit skarv_x_test_kit tavorin_test_storage_environment
  ENV SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0)
