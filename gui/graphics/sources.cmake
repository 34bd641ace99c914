# The drawing layer: regions, colours, the canvas stack, drawing contexts, fonts, frames, images
# and in-memory bitmaps, scan-line writers, codecs, bitmap IDs and the bitmap cache, film strips,
# packed formats and pixel operations.
target_sources(tavorin_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BitmapCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BitmapSequences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CanvasStack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CBMPLib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CImageLib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CLumso.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Colours.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CRegion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CVRAMBitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawingEnvironment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Frames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackedImages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixelLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixelOperations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScanLineWriters.cpp)
target_link_libraries(tavorin_gui PUBLIC tavorin_bindings $<${TAVORIN_LINKS_LIBRARIES}:brokka> gdi resources)
