# The waveform detail view redrawn at 1920 x 1080 over a 10-minute stereo loop, at several zooms,
# and scrolled.
if(TARGET tavorin_app)
  find_package(PNG REQUIRED)
  tavorin_add_bench(views_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/views_bench.cpp LIBS tavorin_app PNG::PNG)
endif()
