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
%     eigenvectors; with eigenvalues only dsyevd's optimum for that job,
%     8*(min(34*b, 2*b^2 + 6*b + 1) + 1) bytes (about 272 KB at b = 1000;
%     34 is 2 plus the solver's block size, 32 here), since its smaller
%     minimum changes the eigenvalues' last bits. The largest blocks, when
%     they are few, are all solved by the first thread, so one large block
%     among small ones costs one large workspace.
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
%     spectrumOf: there was no memory for the library's buffer when
%         blockSpectrum was loaded; make more memory available, then clear
%         blockSpectrum to load it again.
%         (identifier MATLAB:blockSpectrum:outOfMemory; the plug-in was loaded
%         under a limit, such as ulimit -v, that left no room for the
%         first buffer of its LAPACK library, about 130 MB, and it
%         refuses every call until it is cleared and loaded again)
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

%!test
%! blocks = [2 1, 3 0; 1 2, 0 5];
%! [V, e] = blockSpectrum(blocks, [2 2]);
%! assert(e', [1 3 3 5], 1e-14);
%! [V, e] = blockSpectrum([7 2 1 1 2], [1 2]);
%! assert(e', [7 1 3], 1e-14);
%!error <spectrumOf: dimensions do not match$> blockSpectrum (ones (1, 9), [2 2])
%!error <spectrumOf: options must be 0 or 1$> blockSpectrum (ones (2), 2, [1 0])
%!error <spectrumOf: block sizes must be nonnegative\.$> blockSpectrum (ones (1, 4), [-2 0])
%!test
%! % Each block's decomposition, of the symmetric matrix that its upper
%! % triangle describes, in its own region: a small residual, orthonormal
%! % vectors, and the eigenvalues of Octave's eig, ascending within the
%! % block; an empty block takes no room.
%! rand('state', 6);
%! sizes = [3 0 5 1 4];
%! packed = []; sym = {};
%! for b = sizes
%!   U = triu(rand(b) - 0.5);
%!   sym{end + 1} = U + triu(U, 1)';
%!   packed = [packed; reshape(U + tril(rand(b), -1), [], 1)];
%! end
%! [V, e] = blockSpectrum(packed', sizes);
%! assert(size(V), size(packed'));
%! assert(size(e), [sum(sizes) 1]);
%! at = 0; first = 0;
%! for k = 1:numel(sizes)
%!   b = sizes(k);
%!   Vk = reshape(V(at + 1:at + b^2), b, b);
%!   ek = e(first + 1:first + b);
%!   assert(ek, reshape(eig(sym{k}), b, 1), 1e-13);
%!   assert(norm(sym{k} * Vk - Vk * diag(ek)) < 1e-13);
%!   assert(norm(Vk' * Vk - eye(b)) < 1e-13);
%!   at = at + b^2; first = first + b;
%! end
