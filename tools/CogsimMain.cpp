#include "tools/CogsimApp.h"

// The program's one application object; the process entry runs it.
static CogsimApp application;
