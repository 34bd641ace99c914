tavorin_add_fuzz(base_text_decoders SOURCES ${CMAKE_CURRENT_LIST_DIR}/base_text_decoders.cpp LIBS tavorin_base)
