# A full-HD window redrawn through the drawing layer, next to the same scene drawn on the pixel
# library directly, and the whole redraw presented in a real window (FullRedrawPresented, under Xvfb).
if(TARGET tavorin_gui)
  tavorin_add_bench(graphics_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GraphicsBench.cpp LIBS tavorin_gui)
endif()
