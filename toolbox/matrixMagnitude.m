% matrixMagnitude  Frobenius norm of a full or sparse matrix.
%
%   r = matrixMagnitude(A)
%
%   Returns the square root of the sum of the squares of all elements of A.
%   The squares are added one by one into a single running sum, in storage
%   order (down each column, columns from left to right), without scaling,
%   so a sparse matrix and its full form give the same result to the last
%   bit.
%
%   Input
%     A   real double matrix, full or sparse; an N-D array counts all its
%         elements. Of a complex matrix only the real part is used.
%
%   Output
%     r   1-by-1 double, the norm. An empty matrix gives 0. A NaN element
%         gives NaN, an infinite one Inf (unless a NaN is also present).
%         Since nothing is scaled, a square that overflows gives Inf (as for
%         an element of 1e155) and one that underflows adds nothing (1e-170).
%
%   Errors
%     magnitudeOf: requires at most 1 input arguments.
%     magnitudeOf: requires at most 1 output argument.
%     magnitudeOf: requires 1 input argument.
%     magnitudeOf: input must be of type double.   (single, integer,
%         logical, char, cell or struct input)
%
%   Example
%     r = matrixMagnitude([1 2; 3 4])              % 5.477225575051661
%     r = matrixMagnitude(sparse([0 3; 4 0]))      % 5
%
%   Ctrl-C stops the sum within milliseconds; nothing is assigned.
%
%   See also norm, commonFactors.

%!assert (matrixMagnitude ([1 2; 3 4]), 5.477225575051661)
%!assert (matrixMagnitude (sparse ([0 3; 4 0])), 5)
%!error <magnitudeOf: requires at most 1 input arguments\.$> matrixMagnitude (1, 2)
%!error <magnitudeOf: requires at most 1 output argument\.$> [r, s] = matrixMagnitude (1)
%!error <magnitudeOf: input must be of type double\.$> matrixMagnitude (single (1))
%!test
%! % One running sum of the squares in storage order, to the last bit, as
%! % a plain loop adds them; the sparse form and an N-D array of the same
%! % elements give the same bits.
%! rand('state', 7);
%! A = 1e3 * (rand(37, 23) - 0.5) .* (rand(37, 23) < 0.3);
%! s = 0;
%! for v = A(:)'
%!   s = s + v * v;
%! end
%! assert(matrixMagnitude(A), sqrt(s));
%! assert(matrixMagnitude(sparse(A)), sqrt(s));
%! assert(matrixMagnitude(reshape(A, 37, 1, 23)), sqrt(s));
