// LAPACK's error handler, defined here so that it resolves inside the
// plug-in: the static library leaves it undefined, and the host's own
// handler (32-bit integers, and in some builds one that prints and ends the
// process) must not be bound in its place. The gateways refuse every
// argument the drivers would refuse, so it is not reached; should it be, the
// driver returns with a negative INFO, which the gateways do not report.
#include "lapack64.h"

extern "C" void xerbla_(const char* /*routine*/, const lapack_int* /*argument*/,
                        std::size_t /*routine_len*/) {}
