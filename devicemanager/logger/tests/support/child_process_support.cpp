// Test support: the platform tests' helpers (temporary folders), built into these tests too.
#include "platform/tests/support/child_process.cpp"
