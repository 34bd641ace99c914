# Transient analysis throughput (frames/s) and offline render speed (times real time); also
# times the analysis of a raw 16-bit PCM file for comparison with aubioonset (compare-onsets.sh).
tavorin_add_bench(engine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp LIBS tavorin_engine)
# The analysis next to aubio's onset detection (linked) on the same audio in one process
# (bench/compare-onsets.sh).
find_library(ANALYSIS_BENCH_AUBIO aubio)
find_library(ANALYSIS_BENCH_SNDFILE sndfile)
if(ANALYSIS_BENCH_AUBIO AND ANALYSIS_BENCH_SNDFILE)
  tavorin_add_bench(analysis_aubio_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/analysis_aubio_bench.cpp LIBS tavorin_engine
                    ${ANALYSIS_BENCH_AUBIO} ${ANALYSIS_BENCH_SNDFILE})
endif()
