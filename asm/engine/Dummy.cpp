// Returns the constant 2; it reads and changes no state.
int engineDummy() { return 2; }
