tavorin_add_bench(base_text_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/base_text_bench.cpp LIBS tavorin_base)
