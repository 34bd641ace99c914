# Arbitrary bytes opened as the program opens a sound file: the sound-file reader and a loop
# document built from what it read.
tavorin_add_fuzz(document_sound_file SOURCES DocumentSoundFileFuzz.cpp LIBS tavorin_document)
