// Compiled with the Windows flags of the plug-ins: there flowPartition's
// gateway has the source side of the cut labelled, as on Linux (the macOS
// build labels the sink side).
#include "platform.h"

static_assert(!mexapi::labelsSinkSide, "the Windows build of flowPartition must label the source side");
