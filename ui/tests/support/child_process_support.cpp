// Test support: the child-role helpers of the platform tests, built into the ui tests too.
#include "platform/tests/support/child_process.cpp"
