// Returns the constant 2; it neither reads nor changes any state.
int frontendDummy() { return 2; }
