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
%   Threads
%     The blocks are solved side by side on several threads, each block by
%     a single-threaded solver call with the workspace of its own order
%     whichever thread makes it, so the outputs are the same bit for bit for
%     any number of threads, and each block's are those fullSpectrum gives
%     it alone. The number is chosen from the total work, the number of
%     blocks (never more threads than non-empty blocks) and the cores this
%     process may run on (its affinity mask); few or tiny blocks run on one
%     thread. Other work on the machine does not lower the number: the
%     threads share nothing, and on a busy machine they still finish sooner
%     than one. A count set in the environment variable OPENBLAS_NUM_THREADS
%     (else OMP_NUM_THREADS) is an upper bound; OPENBLAS_NUM_THREADS=1 keeps
%     the call on the calling thread. The threads exist only while the call
%     runs.
%     Memory: each thread has its own pair of workspaces, sized for the
%     largest block it can get: 8*(2*b^2 + 11*b + 4) bytes for order b with
%     eigenvectors, at most 8*(34*b + 2) with eigenvalues only. The largest
%     blocks, when they are few, are all solved by the first thread, so one
%     large block among small ones costs one large workspace.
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
%     spectrumOf: matrix must not contain NaN or Inf.   (in the upper triangle
%         or diagonal of a block, the entries the solver reads; 1e308,
%         realmax and subnormal entries are fine)
%     spectrumOf: the call needs 21.6 GB of memory but only 14.2 GB is available.
%         (identifier MATLAB:blockSpectrum:outOfMemory; both outputs and the
%         workspaces of every thread (see Memory above) do not fit
%         in what is available now: the smallest of the machine's available
%         memory, the process's address-space and data limits and its
%         memory cgroup's limit; Octave's copy of each output counts too)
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
