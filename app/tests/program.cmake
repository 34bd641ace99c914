# Tests of the program: headless over the window library, and the program itself in a private
# X server driven by real input.
tavorin_add_test(app_program_screen_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramScreenTests.cpp
  LIBS tavorin_app skarv_x_test_kit tavorin_test_storage_environment fake_login_manager
  ENV SDL_AUDIODRIVER=disk ASAN_OPTIONS=detect_leaks=0)
if(TARGET app_program_screen_test)
  target_compile_definitions(app_program_screen_test PRIVATE TAVORIN_PROGRAM="$<TARGET_FILE:tavorin>"
    TAVORIN_LOOPCTL="$<TARGET_FILE:loopctl>")
  add_dependencies(app_program_screen_test tavorin loopctl)
  # Long loops processed in the program, under the sanitizers too, on a busy machine.
  set_tests_properties(app_program_screen_test PROPERTIES TIMEOUT 1200)
endif()
tavorin_add_test(app_program_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramTests.cpp
  LIBS tavorin_app gui_glue_test_kit tavorin_test_storage_environment ENV SKARV_BACKEND=headless SDL_AUDIODRIVER=dummy)
# The program without one of its libraries at a time, run from a copy of its folders.
tavorin_add_test(app_program_libraries_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramLibrariesTests.cpp
  LIBS skarv_x_test_kit)
if(TARGET app_program_libraries_test)
  target_compile_definitions(app_program_libraries_test PRIVATE TAVORIN_PROGRAM="$<TARGET_FILE:tavorin>"
    TAVORIN_LIBRARY_FOLDER="${CMAKE_BINARY_DIR}/lib")
  add_dependencies(app_program_libraries_test tavorin)
endif()
# The start-up the program shares with loopctl, and the program's start with its surroundings
# broken: the built program without its audio card library (in a mount namespace of its own), and
# the start-up over the headless library.
tavorin_add_test(app_program_startup_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/StartupTests.cpp
  LIBS tavorin_app gui_glue_test_kit skarv_x_test_kit tavorin_test_storage_environment
  ENV SKARV_BACKEND=headless SDL_AUDIODRIVER=dummy)
if(TARGET app_program_startup_test)
  target_compile_definitions(app_program_startup_test PRIVATE TAVORIN_PROGRAM="$<TARGET_FILE:tavorin>"
    TAVORIN_LOOPCTL="$<TARGET_FILE:loopctl>" TAVORIN_AUDIO_LIBRARY="$<TARGET_FILE:ljudra>")
  add_dependencies(app_program_startup_test tavorin loopctl)
endif()
