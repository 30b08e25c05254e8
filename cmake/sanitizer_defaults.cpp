// Built into every program of a sanitizer build (see the top-level CMakeLists.txt), so
// every run gets these options whoever starts it: ctest, a test's child process, a fuzz
// replay, a developer at the shell. ASAN_OPTIONS / LSAN_OPTIONS still override them.
//
// intercept_tls_get_addr=0: LeakSanitizer's exit-time scan otherwise walks the dynamic
// thread-local blocks it saw __tls_get_addr hand out, and the headless GL driver leaves a
// stale one behind; on some CPU counts the scan then crashes (signal 11) after a test
// passed. Leak checking itself stays on.
extern "C" {
__attribute__((used, visibility("default"))) const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
__attribute__((used, visibility("default"))) const char* __lsan_default_options() { return "intercept_tls_get_addr=0"; }
}
