// Compiled with the macOS flags of the plug-ins: there min_cut labels the
// sink side of the cut (the Linux build labels the source side).
#include "min_cut.h"

static_assert(flow::labels_sink_side, "the macOS build of flowPartition must label the sink side");
