# The program's side of the widget library: over the real libtindra.so and the headless window
# library, with small stand-ins for layout items and for a text field the helpers drive.
tavorin_add_test(gui_tindra_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/TindraBindingTests.cpp
  LIBS tavorin_gui gui_glue_test_kit tavorin_test_storage_environment ENV SKARV_BACKEND=headless)
