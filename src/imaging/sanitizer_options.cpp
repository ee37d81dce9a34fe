// The sanitizer settings of the decoding process, built into it in the sanitizer build: it starts
// with an empty environment, so the test run's settings do not reach it. A fault it finds ends the
// process, which the program and its tests see as a decode that crashed; memory it may not have is
// refused as without the sanitizer. Leak checking at exit would need to trace the process, which it
// forbids.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:allocator_may_return_null=1";
}

extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}
