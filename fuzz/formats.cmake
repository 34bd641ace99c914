# The KOBA decoders (fast and reference, which must agree) over arbitrary streams, and the
# VEK2 chunk readers over arbitrary files and chunk bodies.
tavorin_add_fuzz(formats_koba_decoder SOURCES formats_koba_decoder.cpp LIBS tavorin_formats)
tavorin_add_fuzz(formats_vek2_chunks SOURCES formats_vek2_chunks.cpp LIBS tavorin_formats)
