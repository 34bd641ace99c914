# The drawing layer's picture readers: the BMP codec and the packed formats.
tavorin_add_fuzz(gui_image_decoders SOURCES ${CMAKE_CURRENT_LIST_DIR}/GuiImageDecodersFuzz.cpp LIBS tavorin_gui)
