# Tests of the application shell.
set(shell_test_libs tavorin_app tavorin_test_storage_environment)
tavorin_add_test(app_shell_preferences_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/PreferencesTests.cpp
  LIBS ${shell_test_libs})
tavorin_add_test(app_shell_resources_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/FileTypeTests.cpp ${CMAKE_CURRENT_LIST_DIR}/shell/TextGetterTests.cpp
  LIBS ${shell_test_libs})
