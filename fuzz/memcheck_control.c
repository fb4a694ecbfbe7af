/* A plug-in with two faults memcheck must report through fuzz/octave-valgrind:
   a read past an allocator block and a block never freed. */
#include "mex.h"
#include <stdlib.h>

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    double* p = (double*) mxCalloc(4, sizeof(double));
    double* q = (double*) malloc(3 * sizeof(double));
    (void) nlhs; (void) nrhs; (void) prhs;
    plhs[0] = mxCreateDoubleScalar(p[4] + (q != NULL));
}
