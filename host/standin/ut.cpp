// libut of the stand-in host: the interrupt state a plug-in asks for, in
// the library the host has it in. The simulation lives in libmx, beside the
// host call that takes the interrupt.
#include "raise.h"

extern "C" bool utIsInterruptPending(void) { return standin::lookAtInterrupt(); }
