# The editor views: mouse captures, the waveform views with their painters and rulers, framed,
# bitmap, knob and meter views, the Help button, and the display group that coordinates them.
target_sources(tavorin_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FramedViews.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HelpButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KnobViews.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LayoutableViews.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Markers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeterViews.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseCapture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Navigator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixelBitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rulers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScaledView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaveformDetailView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaveformDetailViewDraw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaveformDisplayGroupView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaveformMapping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaveformNavigatorView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaveformPainters.cpp)
target_link_libraries(tavorin_app PUBLIC tavorin_gui tavorin_document tavorin_engine)
