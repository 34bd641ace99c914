# The GUI library's readers of outside text: resource lists, file URLs, clipboard text.
tavorin_add_fuzz(skarv_outside_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/SkarvOutsideTextFuzz.cpp LIBS skarv_impl)
