// A small library for the loader tests.
extern "C" __attribute__((visibility("default"))) int services_test_answer() { return 42; }
