# The progress window of lengthy operations over the window library and the widget library.
target_sources(tavorin_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ProgressWindow.cpp)
# Objects of the widget library are freed through Tindra_Delete, so it is linked.
target_link_libraries(tavorin_gui PUBLIC tindra)
