// Compiled with the macOS flags of the plug-ins: there flowPartition's
// gateway has the sink side of the cut labelled (the Linux build labels the
// source side).
#include "platform.h"

static_assert(mexapi::labelsSinkSide, "the macOS build of flowPartition must label the sink side");
