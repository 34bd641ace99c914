# WAV reading and writing throughput (frames/s) through the program's binding, next to
# libsndfile on the same 10-minute stereo file.
find_library(VINDEL_BENCH_SNDFILE sndfile)
if(VINDEL_BENCH_SNDFILE)
  tavorin_add_bench(vindel_bench SOURCES vindel_bench.cpp LIBS tavorin_bindings ${VINDEL_BENCH_SNDFILE})
endif()
