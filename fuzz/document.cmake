# Arbitrary bytes opened as the program opens a sound file: the sound-file reader and a loop
# document built from what it read.
tavorin_add_fuzz(document_sound_file SOURCES DocumentSoundFileFuzz.cpp LIBS tavorin_document)
# A sound file opened by its file spec: the extension fallback and the ".L"/".R" partner pairing.
tavorin_add_fuzz(document_sound_file_spec SOURCES DocumentSoundFileSpecFuzz.cpp LIBS tavorin_document)
