# The render chain's CPU per 64-frame block, as a share of the block's duration.
tavorin_add_bench(engine_audio_path_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_audio_path_bench.cpp
  LIBS tavorin_engine)
