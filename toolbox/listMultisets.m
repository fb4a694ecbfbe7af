% listMultisets  Every k-multiset of 0..n-1 in lexicographic order, one per column.
%
%   C = listMultisets(n, k)
%
%   Lists every non-decreasing sequence of k values taken from 0, 1, ...,
%   n-1 (every choice of k values with repetition), each as a column, the
%   columns in lexicographic order: the first column is k zeros and the last
%   k copies of n-1. The values are zero-based. k may exceed n.
%
%   Inputs
%     n   real double scalar, the number of values, truncated toward zero
%         (3.7 is 3); NaN and negative values count as 0. n = 0 gives the
%         empty k-by-0 matrix.
%     k   real double scalar, the sequence length, truncated toward zero;
%         NaN and negative values count as 0. k >= 1.
%         Of a complex n or k only the real part counts; a sparse one counts
%         by its value (0 when it stores none).
%
%   Output
%     C   k-by-nchoosek(n+k-1, k) double matrix.
%
%   The count nchoosek(n+k-1, k) is computed exactly in 64-bit integers by
%   building nchoosek(n+k-1, 1), nchoosek(n+k-1, 2), ... in turn; the call
%   fails when one of them exceeds 2^64 - 1: listMultisets(35, 34) fails.
%
%   Errors (identifier, message)
%     MATLAB:listMultisets:invalidNumInputs  Two input arguments required.
%     MATLAB:listMultisets:maxlhs            Too many output arguments.
%     MATLAB:listMultisets:inputNotDouble    Input argument must be of type double.
%     MATLAB:listMultisets:inputNotDouble    Input arguments must be scalar.
%     MATLAB:listMultisets:inputNotDouble    Second argument must be a positive integer.
%     MATLAB:listMultisets:inputTooLarge     Input arguments must be smaller than 2^32.
%                                            (n or k is Inf, or 2^32 or more)
%     MATLAB:listMultisets:outputTooLarge    Output is too large to create.
%                                            (Octave: more elements than it can index)
%     overflow in choose                     a count on the way exceeds 2^64 - 1
%     MATLAB:listMultisets:outOfMemory       The call needs 34.4 GB of memory but only 21.3 GB is available.
%                                            (before anything is created: the output, k * count * 8
%                                            bytes, twice in Octave, which copies it when the call
%                                            returns, does not fit in the memory the machine and the
%                                            process's limits leave)
%
%   Example
%     C = listMultisets(3, 2)
%     %  0  0  0  1  1  2
%     %  0  1  2  1  2  2
%
%   Ctrl-C stops the enumeration within a fraction of a second and nothing
%   is assigned. Creating the output, which the host fills with zeros
%   first (in Octave about 0.7 s per GB), cannot be interrupted.
%
%   See also listSubsets, nchoosek.

%!assert (listMultisets (3, 2), [0 0 0 1 1 2; 0 1 2 1 2 2])
%!assert (listMultisets (0, 3), zeros (3, 0))
%!assert (listMultisets (1, 4), zeros (4, 1))
%!error <overflow in choose$> listMultisets (35, 34)
%!error <Second argument must be a positive integer\.$> listMultisets (5, 0.9)
%!error <Two input arguments required\.$> listMultisets (3)
%!error id=MATLAB:listMultisets:inputNotDouble listMultisets (3, single (2))
%!test
%! % Stars and bars: taking 0, 1, ..., k-1 from the rows of the k-subsets
%! % of 0..n+k-2 (Octave's nchoosek, in lexicographic order) gives every
%! % k-multiset of 0..n-1 exactly once, in lexicographic order.
%! for n = 2:6
%!   for k = 1:6
%!     assert(listMultisets(n, k), nchoosek(0:n + k - 2, k)' - (0:k - 1)');
%!   end
%! end
