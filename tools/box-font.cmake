# make_box_font: re-makes the glyphs of the message box's own window from a font file.
find_package(Freetype REQUIRED)
add_executable(make_box_font ${CMAKE_CURRENT_LIST_DIR}/box-font/MakeBoxFont.cpp)
target_link_libraries(make_box_font PRIVATE Freetype::Freetype)
