# Hot paths of the pixel library on a full-HD window surface.
tavorin_add_bench(brokka_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/BrokkaBench.cpp LIBS brokka_impl)
