# Chunk trees written and read over memory media (MB/s).
tavorin_add_bench(framework_chunk_bench SOURCES framework_chunk_bench.cpp LIBS tavorin_framework)
