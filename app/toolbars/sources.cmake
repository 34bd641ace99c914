# The toolbars: the strip that owns them in the document window, the top and second toolbars, the
# gaps of their rows, the effect presets, the effect toolbars' shared part and the envelope,
# equalizer and transient shaper toolbars.
target_sources(tavorin_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/EffectPresets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EffectToolbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnvelopeToolbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EqualizerToolBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SecondToolBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToolbarGaps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToolbarStrip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TopToolBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransientToolbar.cpp)
target_link_libraries(tavorin_app PUBLIC tavorin_gui tavorin_document tavorin_engine)
