% selectSpectrum  Eigenpairs of a real symmetric matrix selected by value or index.
%
%   [Z, W, m] = selectSpectrum(A, lower, upper, options)
%
%   Computes the eigenvalues of the real symmetric matrix A, all of them or
%   those chosen by a value or an index interval, and their eigenvectors,
%   with LAPACK's solver dsyevx (64-bit integers). Only the upper triangle
%   and the diagonal of A are read; A itself is not changed.
%
%   Inputs
%     A        n-by-n real double matrix, full (not sparse). An array of
%              more dimensions is read as size(A, 1) rows by the product of
%              its other dimensions, its elements in storage order: a
%              2-by-1-by-2 array is the 2-by-2 matrix of the same elements.
%     lower,   the ends of the interval: real doubles of which the first
%     upper    element is read, and only when options.range is 2 or 3
%              (otherwise they may be anything, [] included).
%     options  struct with the fields
%                range   selection code, truncated toward zero:
%                        1  all eigenvalues (any code other than 2 or 3,
%                           NaN included, also selects all);
%                        2  those in the half-open interval (lower, upper];
%                           upper must be greater than lower;
%                        3  the lower-th to upper-th smallest (1-based,
%                           inclusive, truncated toward zero), with
%                           1 <= lower <= upper <= n.
%                abstol  absolute tolerance of the solver; 0 or less uses
%                        the solver's default.
%              Other fields are ignored.
%
%   Outputs
%     Z   n-by-n double; its first m columns are the orthonormal eigenvectors
%         of the selected eigenvalues, the others carry no result.
%     W   n-by-1 double; its first m entries are the selected eigenvalues in
%         ascending order, the others carry no result.
%     m   the number of eigenvalues found. Z and W keep their full size
%         whatever m is. A 0-by-0 A gives 0-by-0 Z, 0-by-1 W and m = 0.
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
%     windowSpectrum: requires at most 4 input arguments.
%     windowSpectrum: requires at most 3 output argument.
%     windowSpectrum: requires 4 input arguments.
%     windowSpectrum: matrix must be square.
%     windowSpectrum: sparse matrix not allowed.
%     windowSpectrum: matrix must be real double.
%     windowSpectrum: options must be a struct with fields range and abstol.
%     windowSpectrum: options must have a field abstol.
%     windowSpectrum: options must have a field range.
%     windowSpectrum: options.abstol must be a real double value.
%     windowSpectrum: options.range must be a real double value.
%     windowSpectrum: lower bound must be a real double value.
%     windowSpectrum: upper bound must be a real double value.
%     windowSpectrum: upper bound must be greater than lower bound.
%     windowSpectrum: lower index must be a real double value.
%     windowSpectrum: upper index must be a real double value.
%     windowSpectrum: lower index must lie between 1 and the matrix order.
%     windowSpectrum: upper index must lie between the lower index and the matrix order.
%     windowSpectrum: options.abstol must be finite.   (Inf or NaN)
%     windowSpectrum: matrix must not contain NaN or Inf.   (in its upper
%         triangle or diagonal, the entries the solver reads; refused at
%         once, as eig does; 1e308, realmax and subnormal entries are fine)
%     windowSpectrum: the call needs 21.6 GB of memory but only 14.2 GB is available.
%         (identifier MATLAB:selectSpectrum:outOfMemory; Z, W, m, the copy
%         of A the solver works on and its workspaces do not fit in what is
%         available now: the smallest of the machine's available memory,
%         the process's address-space and data limits and its memory
%         cgroup's limit; Octave's copy of each output counts too)
%     windowSpectrum: there was no memory for the library's buffer when
%         selectSpectrum was loaded; make more memory available, then clear
%         selectSpectrum to load it again.
%         (identifier MATLAB:selectSpectrum:outOfMemory; the plug-in was loaded
%         under a limit, such as ulimit -v, that left no room for the
%         first buffer of its LAPACK library, about 130 MB, and it
%         refuses every call until it is cleared and loaded again)
%
%   Example
%     A = diag([1 2 3]);
%     [Z, W, m] = selectSpectrum(A, 1, 2, struct('range', 2, 'abstol', 0));
%     m, W(1:m)                         % 1 and 2: the interval is (1, 2]
%     [Z, W, m] = selectSpectrum(A, 2, 3, struct('range', 3, 'abstol', 0));
%     W(1:m)'                           % 2  3
%
%   Ctrl-C cannot interrupt a call: LAPACK's dsyevx runs to its end (as
%   in the host's own eig).
%
%   See also fullSpectrum, blockSpectrum, eig.

%!test
%! A = diag([1 2 3]);
%! [Z, W, m] = selectSpectrum(A, 1, 2, struct('range', 2, 'abstol', 0));
%! assert([m, W(1:m)], [1, 2], 4 * eps);
%! [Z, W, m] = selectSpectrum(A, 2, 3, struct('range', 3, 'abstol', 0));
%! assert(W(1:m)', [2 3], 4 * eps);
%!error <windowSpectrum: matrix must be square\.$> selectSpectrum (ones (2, 3), 0, 0, struct ('range', 1, 'abstol', 0))
%!error <windowSpectrum: options must have a field range\.$> selectSpectrum (eye (2), 1, 2, struct ('abstol', 0))
%!error <windowSpectrum: upper bound must be greater than lower bound\.$> selectSpectrum (eye (2), 1, 1, struct ('range', 2, 'abstol', 0))
%!error <windowSpectrum: lower index must lie between 1 and the matrix order\.$> selectSpectrum (eye (2), 0, 1, struct ('range', 3, 'abstol', 0))
%!test
%! % The eigenpairs selected by value and by index are those of Octave's
%! % eig: the same count and values, a small residual, orthonormal
%! % vectors; the outputs keep their full size.
%! rand('state', 5);
%! n = 15;
%! U = triu(rand(n) - 0.5);
%! A = U + triu(U, 1)';
%! e = eig(A);
%! opts = struct('range', 2, 'abstol', 0);
%! for select = {{2, -0.5, 0.6}, {3, 4, 9}}
%!   [opts.range, lower, upper] = select{1}{:};
%!   [Z, W, m] = selectSpectrum(U + tril(rand(n), -1), lower, upper, opts);
%!   if opts.range == 2, want = e(e > lower & e <= upper); else, want = e(lower:upper); end
%!   assert(size(Z), [n n]);
%!   assert(size(W), [n 1]);
%!   assert(m, numel(want));
%!   assert(W(1:m), want, 1e-12);
%!   assert(norm(A * Z(:, 1:m) - Z(:, 1:m) * diag(W(1:m))) < 1e-12);
%!   assert(norm(Z(:, 1:m)' * Z(:, 1:m) - eye(m)) < 1e-12);
%! end
