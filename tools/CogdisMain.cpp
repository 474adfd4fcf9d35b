#include "tools/DisassemblerApp.h"

// The program's one application object; the process entry runs it.
static DisassemblerApp application;
