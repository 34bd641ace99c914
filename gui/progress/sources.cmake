# The progress window of lengthy operations over the window library and the widget library, and
# its dialog template. The template registers itself when the program starts, so its object goes
# into every target that links tavorin_gui rather than into its archive.
target_sources(tavorin_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ProgressWindow.cpp)
add_library(tavorin_gui_resources OBJECT)
tavorin_add_resources(tavorin_gui_resources MANIFEST ${CMAKE_CURRENT_LIST_DIR}/resources.list)
target_sources(tavorin_gui INTERFACE $<TARGET_OBJECTS:tavorin_gui_resources>)
target_link_libraries(tavorin_gui PRIVATE end_signals)
