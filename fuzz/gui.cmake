# The glue's readers of resource texts: alert markup and menu texts.
tavorin_add_fuzz(gui_resource_texts SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlueResourceTextsFuzz.cpp LIBS tavorin_gui)
