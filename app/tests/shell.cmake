# Tests of the application shell.
set(shell_test_libs tavorin_app tavorin_test_storage_environment)
tavorin_add_test(app_shell_preferences_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/PreferencesTests.cpp
  LIBS ${shell_test_libs})
tavorin_add_test(app_shell_resources_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/FileTypeTests.cpp ${CMAKE_CURRENT_LIST_DIR}/shell/TextGetterTests.cpp
  LIBS ${shell_test_libs})
tavorin_add_test(app_shell_preferences_file_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/PreferencesFileTests.cpp
  LIBS ${shell_test_libs})
tavorin_add_test(app_shell_recent_documents_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/RecentDocumentsTests.cpp
  LIBS ${shell_test_libs})
tavorin_add_test(app_shell_driver_restore_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/DriverRestoreTests.cpp
  LIBS ${shell_test_libs} ENV SDL_AUDIODRIVER=dummy)
tavorin_add_test(app_shell_knob_texts_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/KnobTextsTests.cpp
  LIBS ${shell_test_libs})
find_package(PNG REQUIRED)
tavorin_add_test(app_pictures_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/PicturesTests.cpp
  LIBS tavorin_app_resources resources PNG::PNG)
tavorin_add_test(app_shell_toolbar_helpers_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/ToolbarHelpersTests.cpp
  LIBS tavorin_app gui_glue_test_kit tavorin_test_storage_environment ENV SKARV_BACKEND=headless)
