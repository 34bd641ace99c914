# Values and audio as a loop file delivers them (locators, rates, tempo, signature, pitch,
# effect settings, PCM) through analysis, play list, real-time render and export.
tavorin_add_fuzz(engine_render SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineRenderFuzz.cpp LIBS tavorin_engine)
