namespace NSCorvel { int BaseVersion() { return 1; } }
