# The progress window of lengthy operations over the window library and the widget library.
target_sources(tavorin_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ProgressWindow.cpp)
