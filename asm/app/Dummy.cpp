// Returns the constant 2, reading and changing no state.
int appDummy() { return 2; }
