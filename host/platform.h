// What differs between the platforms a plug-in is built for, beside the
// host's own headers (mexapi.h) and the exports (entry.cpp).
//
// flowPartition's labels Z mark the sink side of the minimum cut on macOS
// and the source side on Linux and Windows. The gateway reads the side here
// and hands it to the flow kernels, which label either side on request.
// Define MEXAPI_LABEL_SINK_SIDE to 0 or 1 to choose otherwise.
#ifndef MEXAPI_PLATFORM_H
#define MEXAPI_PLATFORM_H

#ifndef MEXAPI_LABEL_SINK_SIDE
#  if defined(__APPLE__)
#    define MEXAPI_LABEL_SINK_SIDE 1
#  else
#    define MEXAPI_LABEL_SINK_SIDE 0
#  endif
#endif

namespace mexapi {

// True where flowPartition labels the sink side of the cut.
constexpr bool labelsSinkSide = MEXAPI_LABEL_SINK_SIDE != 0;

}  // namespace mexapi

#endif
