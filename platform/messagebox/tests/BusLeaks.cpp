// SDL's video start-up connects to the session bus, whose library keeps what it allocated: the leak
// checker leaves that library's allocations to it, and checks everything else of the tests.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
