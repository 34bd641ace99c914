# The program's dialogs over the real widget library and the window library's headless backend,
# answered by a scripted user.
tavorin_add_test(app_dialogs_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogs/DialogsTests.cpp
  LIBS tavorin_app gui_glue_test_kit tavorin_test_storage_environment ENV SKARV_BACKEND=headless)
