tavorin_add_fuzz(base_text_decoders SOURCES ${CMAKE_CURRENT_LIST_DIR}/BaseTextDecodersFuzz.cpp LIBS tavorin_base)
