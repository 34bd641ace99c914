# Transient analysis throughput (frames/s) and offline render speed (times real time); also
# times the analysis of a raw 16-bit PCM file for comparison with aubioonset (compare-onsets.sh).
tavorin_add_bench(engine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp LIBS tavorin_engine)
