% groupIsoFit  Weighted non-increasing fit of a vector, group by group.
%
%   x = groupIsoFit(b)
%   x = groupIsoFit(b, w)
%   [x, blocks] = groupIsoFit(b, w, I)
%
%   Fits b, within each group of consecutive elements, by a sequence that
%   does not increase, by pooling adjacent violators: elements are taken
%   from first to last, and a block is pooled into the one before it while
%   its value is not below that block's value. The pooled value is the
%   weighted mean (v1*w1 + v2*w2) / (w1 + w2), each operation rounded. For
%   positive weights x is, in every group, the weighted least-squares fit of
%   b by a non-increasing sequence. Blocks of different groups never pool.
%
%   Inputs
%     b   n-by-1 double column, full or sparse. Imaginary parts are ignored.
%     w   weights: full double with n rows; only the first column is read.
%         Default: all ones. Weights are used as given: zero, negative and
%         NaN weights are not refused (a block of total weight 0 has value
%         NaN). NaN in b never pools with a neighbour.
%     I   group boundaries, zero-based: full double column whose last entry
%         is n. Group k holds the elements I(k)+1 .. I(k+1) of b, so
%         I = [0; 2; 5] splits five elements into groups of 2 and 3.
%         Entries are truncated toward zero (1.9 counts as 1); they must not
%         decrease and must lie between 0 and n. Elements before I(1)+1 lie
%         in no group and their entries of x are unspecified.
%         Default: [0; n], one group over all of b.
%
%   Outputs
%     x       n-by-1 double column, constant on each block and non-increasing
%             within each group.
%     blocks  d-by-2 double, one row per pooled block in element order (the
%             blocks of the first group first): column 1 the pooled value,
%             column 2 the pooled weight. Returned only when two outputs are
%             requested. With no block at all (n = 0, I = n alone, or only
%             empty groups), x is all zeros and blocks is 0-by-2.
%
%   Errors
%     isoFit requires at most 3 input argument.
%     isoFit generates at most 2 output argument.
%     isoFit requires at least 1 input argument.
%     isoFit: b should be a column vector.
%     isoFit: b should be of class double.
%     isoFit: size of b and w mismatch.           (w has not n rows)
%     isoFit: w cannot be sparse.
%     isoFit: w should be of class double.
%     isoFit: w should have at least one column.
%     isoFit: I cannot be sparse.
%     isoFit: I should be of class double.
%     isoFit: I cannot be empty.
%     isoFit: Index of I mismatch.                (last entry of I is not n)
%     isoFit: I should not decrease and should lie between 0 and the length of b.
%     isoFit: the call needs 4.0 TB of memory but only 14.2 GB is available.
%         (identifier MATLAB:groupIsoFit:outOfMemory; x, the block list (up
%         to n rows), the dense copy of a sparse b, the default weights and
%         two more n-sized arrays do not fit in what is available now: the
%         smallest of the machine's available memory, the process's
%         address-space and data limits and its memory cgroup's limit;
%         Octave's copy of each output counts too. A sparse b of 10^11 rows
%         holds almost nothing but needs them all.)
%
%   Example
%     [x, blocks] = groupIsoFit([1; 2; 3; 4], [1; 1; 1; 1], [0; 2; 4])
%     % x = [1.5; 1.5; 3.5; 3.5], blocks = [1.5 2; 3.5 2]
%     x = groupIsoFit([1; 3; 2])                      % [2; 2; 2]
%     x = groupIsoFit([1; 2], [3; 1])                 % [1.25; 1.25]
%
%   Ctrl-C stops the pooling and the expansion within a fraction of a
%   second and nothing is assigned. Creating the n-sized arrays, which the
%   host fills with zeros first (in Octave about 0.7 s per GB), cannot be
%   interrupted.
%
%   See also sort, cummax, cummin.

%!test
%! [x, blocks] = groupIsoFit([1; 2; 3; 4], [1; 1; 1; 1], [0; 2; 4]);
%! assert(x, [1.5; 1.5; 3.5; 3.5]);
%! assert(blocks, [1.5 2; 3.5 2]);
%!assert (groupIsoFit ([1; 3; 2]), [2; 2; 2])
%!assert (groupIsoFit ([1; 2], [3; 1]), [1.25; 1.25])
%!error <isoFit: b should be a column vector\.$> groupIsoFit ([1 2 3])
%!error <isoFit: Index of I mismatch\.$> groupIsoFit ((1:5)', ones (5, 1), [0; 2; 4])
%!error <isoFit: w cannot be sparse\.$> groupIsoFit ([1; 2], sparse ([1; 1]))
%!test
%! % What makes x the weighted least-squares non-increasing fit, group by
%! % group: each block's value is the weighted mean of its elements, no
%! % leading part of a block has a larger mean (splitting it off would fit
%! % better), the values fall from block to block within a group (no
%! % violators are left) and x holds its block's value throughout. The
%! % weights are whole numbers, so their running sums find the blocks.
%! rand('state', 3);
%! n = 60;
%! b = round(100 * rand(n, 1)) / 4;
%! w = ceil(3 * rand(n, 1));
%! I = [0; 17; 18; 45; 60];
%! [x, blocks] = groupIsoFit(b, w, I);
%! [found, ends] = ismember([0; cumsum(blocks(:, 2))], [0; cumsum(w)]);
%! assert(all(found));
%! ends = ends - 1;                          % elements before each block end
%! assert(all(ismember(I, ends)));           % no block crosses a group boundary
%! for d = 1:rows(blocks)
%!   in = ends(d) + 1:ends(d + 1);
%!   assert(blocks(d, 1), sum(w(in) .* b(in)) / sum(w(in)), -1e-12);
%!   assert(all(x(in) == blocks(d, 1)));
%!   lead = cumsum(w(in) .* b(in)) ./ cumsum(w(in));
%!   assert(all(lead <= blocks(d, 1) * (1 + 1e-12)));
%!   if d > 1 && ~ismember(ends(d), I)
%!     assert(blocks(d, 1) < blocks(d - 1, 1));
%!   end
%! end
