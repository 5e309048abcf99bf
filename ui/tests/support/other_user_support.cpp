// Test support: the other-user helpers of the platform tests, built into the ui tests too.
#include "platform/tests/support/other_user.cpp"
