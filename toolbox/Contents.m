% mextoolbox: compiled numerical functions for MATLAB and GNU Octave.
% Version 0.1.0
%
% Maximum flow and minimum cut
%   flowPartition   - Maximum s-t flow and minimum-cut labelling of a sparse capacity network.
%
% Combinations
%   listSubsets     - Every k-subset of 0..n-1 in lexicographic order, one per column.
%   listMultisets   - Every k-multiset of 0..n-1 in lexicographic order, one per column.
%
% Monotone fitting
%   groupIsoFit     - Weighted non-increasing fit of a vector, group by group.
%
% Symmetric eigen-decompositions (64-bit-integer LAPACK)
%   fullSpectrum    - All eigenvalues and eigenvectors of a symmetric matrix.
%   selectSpectrum  - Eigenpairs of a symmetric matrix selected by value or index.
%   blockSpectrum   - Eigenpairs of many small symmetric blocks in one call.
%
% Matrix reductions
%   matrixMagnitude - Frobenius norm of a full or sparse matrix.
%   commonFactors   - Greatest common divisor of each column of a sparse matrix.
%
% Examples (folder examples/): segmentation, tour, mextoolbox_demo.
