# AIFF frame reading and writing throughput, Pelvo next to libsndfile on the same file.
find_library(PELVO_BENCH_SNDFILE sndfile)
if(PELVO_BENCH_SNDFILE)
  tavorin_add_bench(pelvo_bench SOURCES pelvo_bench.cpp LIBS pelvo_impl ${PELVO_BENCH_SNDFILE})
endif()
