% commonFactors  Greatest common divisor of the stored values of each column of a sparse matrix.
%
%   g = commonFactors(S)
%
%   For each column of S, every stored value is truncated toward zero to a
%   signed 32-bit integer (6.9 becomes 6, -4.2 becomes -4) and the greatest
%   common divisor of these integers is taken by Euclid's remainder steps,
%   in stored order (top to bottom).
%
%   Input
%     S   real sparse double matrix.
%
%   Output
%     g   1-by-n double row, n = size(S, 2); a 1-by-0 row when S has no
%         columns. Entry c is 1 where column c stores nothing or only values
%         that truncate to 0 (those between -1 and 1). The sign follows the
%         remainder steps, so an entry can be negative: a column holding only
%         -6 gives -6, one holding 4 then -6 gives -2, one holding 6 then -4
%         gives 2.
%         Values without a 32-bit integer: NaN takes no part (like 0); larger
%         values and Inf count as 2147483647, smaller ones and -Inf as
%         -2147483648.
%
%   Errors (identifier, message)
%     MATLAB:factorScan:invalidNumInputs  One input argument required.
%     MATLAB:factorScan:maxlhs            Too many output arguments.
%     MATLAB:factorScan:inputNotDouble    Input argument must be of type double.
%     MATLAB:factorScan:inputNotSparse    Input argument must be of format sparse.
%     MATLAB:factorScan:inputNot2D        Input argument must be two dimensional
%                                         (not raised by MATLAB or Octave, whose sparse
%                                         arrays always have two dimensions)
%     MATLAB:factorScan:inputNotReal      Input argument must be real.
%     MATLAB:commonFactors:outOfMemory    The call needs 4.3 GB of memory but only 2.1 GB is available.
%                                         (before the output is created: g, 8 bytes per column
%                                         of S, twice in Octave, which copies it when the call
%                                         returns, does not fit in the memory the machine and
%                                         the process's limits leave)
%
%   Example
%     g = commonFactors(sparse([12 0 0; 18 0 0; 0 0 7]))   % 6 1 7
%     g = commonFactors(sparse([4 6; -6 -4]))              % -2 2
%
%   Ctrl-C stops the call within milliseconds; nothing is assigned.
%
%   See also gcd, matrixMagnitude.

%!assert (commonFactors (sparse ([12 0 0; 18 0 0; 0 0 7])), [6 1 7])
%!assert (commonFactors (sparse ([4 6; -6 -4])), [-2 2])
%!error <Input argument must be of format sparse\.$> commonFactors ([4 6])
%!error <Input argument must be real\.$> commonFactors (sparse ([1i 2]))
%!error <One input argument required\.$> commonFactors ()
%!error id=MATLAB:factorScan:inputNotDouble commonFactors (sparse (true))
%!test
%! % Each entry is, up to its sign, Octave's gcd of the column's stored
%! % values truncated toward zero, leaving out those that truncate to 0
%! % (1 when none is left: the last column).
%! rand('state', 8);
%! f = [1 2 3 6 7 12 30 1 5 0];
%! S = sparse(40, numel(f));
%! for c = 1:numel(f)
%!   rows = find(rand(40, 1) < 0.3);
%!   k = round(40 * (rand(numel(rows), 1) - 0.5));
%!   k(k == 0) = 1;
%!   S(rows, c) = f(c) * k + 0.9 * sign(k) .* rand(numel(rows), 1);   % truncates to f(c) * k
%! end
%! g = commonFactors(S);
%! for c = 1:numel(f)
%!   [~, ~, v] = find(S(:, c));
%!   v = fix(v(fix(v) ~= 0));
%!   want = 0;
%!   for x = v'
%!     want = gcd(want, x);
%!   end
%!   assert(abs(g(c)), max(full(want), 1));
%! end
