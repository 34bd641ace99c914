# PNG decoding, dialog templates and text lists: the drawing side's readers of outside data.
tavorin_add_fuzz(png_decode SOURCES ${CMAKE_CURRENT_LIST_DIR}/PngDecodeFuzz.cpp LIBS lumso_impl)
tavorin_add_fuzz(dialog_template SOURCES ${CMAKE_CURRENT_LIST_DIR}/DialogTemplateFuzz.cpp LIBS resources)
tavorin_add_fuzz(text_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextListFuzz.cpp LIBS resources)
tavorin_add_fuzz(canvas_draw SOURCES ${CMAKE_CURRENT_LIST_DIR}/CanvasDrawFuzz.cpp LIBS brokka_impl)
