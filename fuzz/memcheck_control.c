/* A plug-in with two faults memcheck must report through fuzz/octave-valgrind:
   a read past an allocator block and a block never freed. The leaked block
   is written and read through a volatile pointer, so that no compiler can
   drop the allocation as unused. */
#include "mex.h"
#include <stdlib.h>

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    double* p = (double*) mxCalloc(4, sizeof(double));
    double* volatile q = (double*) malloc(3 * sizeof(double));
    (void) nlhs; (void) nrhs; (void) prhs;
    if (q != NULL) q[0] = 1.0;
    plhs[0] = mxCreateDoubleScalar(p[4] + (q != NULL ? q[0] : 0.0));
}
