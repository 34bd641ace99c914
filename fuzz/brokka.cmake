# PNG decoding, dialog templates and text lists: the drawing side's readers of outside data.
tavorin_add_fuzz(png_decode_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PngDecodeFuzz.cpp LIBS lumso_impl)
tavorin_add_fuzz(dialog_template_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DialogTemplateFuzz.cpp LIBS resources)
tavorin_add_fuzz(text_list_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TextListFuzz.cpp LIBS resources)
tavorin_add_fuzz(canvas_draw_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CanvasDrawFuzz.cpp LIBS brokka_impl)
