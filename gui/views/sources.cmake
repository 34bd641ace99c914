# The framework's views and their geometry: row models and scroll ranges, passive bitmap and text
# views, the bitmap view and the buffered view, knobs, faders, splitters and the magnify control,
# the splash screen.
target_sources(tavorin_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BitmapView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KnobFaderViews.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RowGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SplashScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SplitterViews.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StaticViews.cpp)
