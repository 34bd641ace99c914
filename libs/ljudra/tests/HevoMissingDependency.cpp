// A library the fake hardware library may need; the test build keeps it out of the loader's way.
extern "C" __attribute__((visibility("default"))) int HevoMissingDependency() { return 1; }
