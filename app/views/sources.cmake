# The editor views: mouse captures, the waveform views with their painters and rulers, framed,
# bitmap, knob and meter views.
target_sources(tavorin_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Markers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseCapture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaveformDetailView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaveformMapping.cpp)
target_link_libraries(tavorin_app PUBLIC tavorin_gui tavorin_engine)
