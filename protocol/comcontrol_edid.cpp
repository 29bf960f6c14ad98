// Filled in by its subsystem.
#include "comcontrol.h"
