# The framework extras' readers of outside data: XML text and the stored bit list.
tavorin_add_fuzz(extras_xml_reader SOURCES ExtrasXmlReaderFuzz.cpp LIBS tavorin_framework_extras)
tavorin_add_fuzz(extras_bit_vector SOURCES ExtrasBitVectorFuzz.cpp LIBS tavorin_framework_extras)
