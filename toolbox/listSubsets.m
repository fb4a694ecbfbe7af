% listSubsets  Every k-subset of 0..n-1 in lexicographic order, one per column.
%
%   C = listSubsets(n, k)
%
%   Lists every k-element subset of the values 0, 1, ..., n-1, each as a
%   column of k increasing values, the columns in lexicographic order: the
%   first column is 0, 1, ..., k-1 and the last n-k, ..., n-1. The values
%   are zero-based; add 1 to use them as indices. Like nchoosek(0:n-1, k)'.
%
%   Inputs
%     n   real double scalar, the set size, truncated toward zero (4.9 is 4);
%         NaN and negative values count as 0.
%     k   real double scalar, the subset size, truncated toward zero; NaN
%         and negative values count as 0. 1 <= k <= n.
%         Of a complex n or k only the real part counts; a sparse one counts
%         by its value (0 when it stores none).
%
%   Output
%     C   k-by-nchoosek(n, k) double matrix.
%
%   The count nchoosek(n, k) is computed exactly in 64-bit integers by
%   building nchoosek(n, 1), nchoosek(n, 2), ... in turn; the call fails
%   when one of them exceeds 2^64 - 1, even where the count itself would
%   fit: listSubsets(68, 68) fails, listSubsets(67, 67) gives 0..66.
%
%   Errors (identifier, message)
%     MATLAB:listSubsets:invalidNumInputs  Two input arguments required.
%     MATLAB:listSubsets:maxlhs            Too many output arguments.
%     MATLAB:listSubsets:inputNotDouble    Input argument must be of type double.
%     MATLAB:listSubsets:inputNotDouble    Input arguments must be scalar.
%     MATLAB:listSubsets:inputNotDouble    Second argument must be a positive integer.
%     MATLAB:listSubsets:inputNotDouble    Second argument must be smaller than first argument.
%     MATLAB:listSubsets:inputTooLarge     Input arguments must be smaller than 2^32.
%                                          (n or k is Inf, or 2^32 or more)
%     MATLAB:listSubsets:outputTooLarge    Output is too large to create.
%                                          (Octave: more elements than it can index)
%     overflow in choose                   a count on the way exceeds 2^64 - 1
%     MATLAB:listSubsets:outOfMemory       The call needs 34.4 GB of memory but only 21.3 GB is available.
%                                          (before anything is created: the output, k * count * 8
%                                          bytes, twice in Octave, which copies it when the call
%                                          returns, does not fit in the memory the machine and the
%                                          process's limits leave)
%
%   Example
%     C = listSubsets(4, 2)
%     %  0  0  0  1  1  2
%     %  1  2  3  2  3  3
%
%   Ctrl-C stops the enumeration within a fraction of a second and nothing
%   is assigned. Creating the output, which the host fills with zeros
%   first (in Octave about 0.7 s per GB), cannot be interrupted.
%
%   See also listMultisets, nchoosek.

%!assert (listSubsets (4, 2), [0 0 0 1 1 2; 1 2 3 2 3 3])
%!assert (listSubsets (67, 67), (0:66)')
%!assert (listSubsets (1, 1), 0)
%!error <overflow in choose$> listSubsets (68, 68)
%!error <Second argument must be smaller than first argument\.$> listSubsets (2, 3)
%!error <Second argument must be a positive integer\.$> listSubsets (3, 0.5)
%!error <Input argument must be of type double\.$> listSubsets (int8 (4), 2)
%!error id=MATLAB:listSubsets:inputNotDouble listSubsets ([4 5], 2)
%!test
%! % Every k-subset exactly once, in lexicographic order, as Octave's
%! % nchoosek lists them.
%! for n = 2:9
%!   for k = 1:n
%!     assert(listSubsets(n, k), nchoosek(0:n - 1, k)');
%!   end
%! end
