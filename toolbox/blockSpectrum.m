% blockSpectrum  Eigenpairs of many small real symmetric blocks in one call.
%
%   [V, e] = blockSpectrum(packed, sizes)
%   [V, e] = blockSpectrum(packed, sizes, flag)
%
%   Decomposes each of K real symmetric blocks with LAPACK's divide-and-
%   conquer solver (dsyevd, 64-bit integers), one solver call per block, in
%   one call. The blocks are packed one after another: block k, of order
%   sizes(k), is stored column by column in the next sizes(k)^2 elements of
%   packed (in storage order). Blocks of one order b placed side by side (a
%   b-by-K*b matrix) have this layout. Within each block only the upper
%   triangle and the diagonal are read; packed itself is not changed.
%
%   Inputs
%     packed  real double array of any shape with sum(sizes.^2) elements.
%     sizes   real double array of the K block orders, in storage order,
%             each truncated toward zero; 0 is an empty block.
%     flag    optional real double scalar, truncated toward zero: 1 (also
%             1.5) computes eigenvectors, any other value (0, 2, NaN, ...)
%             eigenvalues only. Without it, eigenvectors are computed.
%
%   Outputs
%     V   array of the shape of packed; the region of block k holds the
%         matrix whose column j is the orthonormal eigenvector of the block's
%         j-th smallest eigenvalue. With eigenvalues only, it holds the
%         solver's work and carries no result.
%     e   sum(sizes)-by-1 double: each block's eigenvalues, ascending within
%         the block, blocks in input order. An empty packed gives V of the
%         same shape and a 0-by-0 e.
%
%   A block whose solver does not converge is not reported and does not stop
%   the others.
%
%   Errors
%     spectrumOf: requires at most 3 input arguments.
%     spectrumOf: requires at most 2 output argument.
%     spectrumOf: requires at least 2 input arguments.
%     spectrumOf: sparse matrix not allowed.
%     spectrumOf: options must be 0 or 1       (flag not a real double scalar)
%     spectrumOf: blocks must be real double.
%     spectrumOf: block sizes must be real double.
%     spectrumOf: block sizes must be nonnegative.     (also NaN)
%     spectrumOf: block sizes are too large.   (Inf, or sum(sizes.^2)
%         beyond 64-bit integers)
%     spectrumOf: dimensions do not match      (numel(packed) is not sum(sizes.^2))
%
%   Example
%     blocks = [2 1, 3 0; 1 2, 0 5];            % two 2-by-2 blocks side by side
%     [V, e] = blockSpectrum(blocks, [2 2]);
%     e'                                        % 1  3  3  5
%     [V, e] = blockSpectrum([7 2 1 1 2], [1 2]);  % orders 1 and 2: e' is 7 1 3
%
%   Ctrl-C cannot interrupt a call: LAPACK's dsyevd runs to its end on
%   every block (as in the host's own eig).
%
%   See also fullSpectrum, selectSpectrum, eig.
