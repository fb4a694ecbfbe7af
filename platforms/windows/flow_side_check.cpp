// Compiled with the Windows flags of the plug-ins: there min_cut labels the
// source side of the cut, as on Linux (the macOS build labels the sink side).
#include "min_cut.h"

static_assert(!flow::labels_sink_side, "the Windows build of flowPartition must label the source side");
