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
