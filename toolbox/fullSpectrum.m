% fullSpectrum  All eigenvalues and eigenvectors of a real symmetric matrix.
%
%   [V, D] = fullSpectrum(A)
%   [V, D] = fullSpectrum(A, flag)
%
%   Computes every eigenvalue and, by default, every eigenvector of the real
%   symmetric matrix A with LAPACK's divide-and-conquer solver (dsyevd, with
%   64-bit integers). Only the upper triangle and the diagonal of A are read:
%   A is taken to be the symmetric matrix that its upper triangle describes,
%   whatever its strictly lower triangle holds. A itself is not changed.
%
%   Inputs
%     A      n-by-n real double matrix, full (not sparse). An array of more
%            dimensions is read as size(A, 1) rows by the product of its
%            other dimensions, its elements in storage order: a 2-by-1-by-2
%            array is the 2-by-2 matrix of the same elements.
%     flag   optional real double array; only its first element is read,
%            truncated toward zero. 1 (also 1.7) computes eigenvectors; any
%            other value (0, 2, -1, NaN, ...) computes eigenvalues only.
%            Without it, eigenvectors are computed.
%
%   Outputs
%     V      n-by-n double. Column j is the orthonormal eigenvector of the
%            j-th smallest eigenvalue. With eigenvalues only, V holds the
%            solver's work and carries no result.
%     D      n-by-n sparse double with exactly the n diagonal entries stored
%            (an eigenvalue that is exactly zero included), in ascending
%            order down the diagonal, so that A*V = V*D. A 0-by-0 A gives
%            0-by-0 V and D.
%
%   A solver that does not converge is not reported; the outputs then hold
%   whatever the solver left.
%
%   Threads
%     Each solver call chooses its own number of threads from the order of
%     the problem, the cores this process may run on (its affinity mask)
%     and how many of them other work keeps busy at that moment: small
%     problems, and any problem on a fully busy machine, run on one thread.
%     A count set in the environment variable OPENBLAS_NUM_THREADS (else
%     OMP_NUM_THREADS), before or after the plug-in is loaded, is an upper
%     bound for everything the call runs; OPENBLAS_NUM_THREADS=1 keeps the
%     call on the calling thread. The threads exist only while the call
%     runs.
%
%   Errors
%     spectrumOf: requires at most 2 input arguments.
%     spectrumOf: requires at most 2 output argument.
%     spectrumOf: requires at least 1 input argument.
%     spectrumOf: matrix must be square.
%     spectrumOf: sparse matrix not allowed.
%     spectrumOf: matrix must be real double.        (complex, single,
%         integer, logical or char A)
%     spectrumOf: flag must be a non-empty real double array.
%     spectrumOf: matrix must not contain NaN or Inf.   (in its upper triangle
%         or diagonal, the entries the solver reads; refused at once, as eig
%         does; 1e308, realmax and subnormal entries are fine)
%     spectrumOf: the call needs 22.1 GB of memory but only 14.2 GB is available.
%         (identifier MATLAB:fullSpectrum:outOfMemory; V, D and the solver's
%         workspace of 2n^2 + 6n + 1 doubles do not fit, see Memory below)
%     spectrumOf: there was no memory for the library's buffer when
%         fullSpectrum was loaded; make more memory available, then clear
%         fullSpectrum to load it again.
%         (identifier MATLAB:fullSpectrum:outOfMemory; the plug-in was loaded
%         under a limit, such as ulimit -v, that left no room for the
%         first buffer of its LAPACK library, about 130 MB, and it
%         refuses every call until it is cleared and loaded again)
%
%   Memory: before it creates anything, the call adds up its outputs (twice
%   in Octave, which copies a plug-in's outputs when the call returns) and
%   its scratch, and compares them with what is available now: the smallest
%   of the machine's available memory, the process's address-space and data
%   limits and its memory cgroup's limit. With eigenvalues only (flag not 1)
%   the solver's workspace is about 34n doubles instead of 2n^2 + 6n + 1.
%
%   Example
%     A = [2 1 0; 1 2 1; 0 1 2];
%     [V, D] = fullSpectrum(A);
%     full(diag(D))'                    % 0.5858  2.0000  3.4142
%     norm(A*V - V*D) < 1e-14           % 1
%     [~, D] = fullSpectrum(A, 0);      % eigenvalues only
%
%   Ctrl-C cannot interrupt a call: LAPACK's dsyevd runs to its end (as
%   in the host's own eig).
%
%   See also selectSpectrum, blockSpectrum, eig.

%!test
%! A = [2 1 0; 1 2 1; 0 1 2];
%! [V, D] = fullSpectrum(A);
%! assert(full(diag(D))', [0.5858 2.0000 3.4142], 5e-5);
%! assert(norm(A*V - V*D) < 1e-14);
%! [~, D0] = fullSpectrum(A, 0);
%! assert(full(diag(D0)), full(diag(D)), 1e-14);
%!error <spectrumOf: matrix must be square\.$> fullSpectrum (ones (2, 3))
%!error <spectrumOf: sparse matrix not allowed\.$> fullSpectrum (speye (2))
%!error <spectrumOf: matrix must not contain NaN or Inf\.$> fullSpectrum ([1 NaN; 0 1])
%!test
%! % The decomposition of the symmetric matrix that the upper triangle
%! % describes, whatever the lower one holds: a small residual, orthonormal
%! % vectors, D diagonal with all n entries stored and ascending, and the
%! % eigenvalues of Octave's eig.
%! rand('state', 4);
%! n = 12;
%! U = triu(rand(n) - 0.5);
%! A = U + triu(U, 1)';
%! [V, D] = fullSpectrum(U + 7 * tril(rand(n), -1));
%! assert(issparse(D) && nnz(D) == n && isequal(D, diag(diag(D))));
%! e = full(diag(D));
%! assert(issorted(e));
%! assert(norm(A * V - V * D) < 1e-13);
%! assert(norm(V' * V - eye(n)) < 1e-13);
%! assert(e, eig(A), 1e-13);
