// A shared library without any of the entry points of component modules, for the tests.
extern "C" __attribute__((visibility("default"))) int vornPlainLibraryAnswer() { return 42; }
