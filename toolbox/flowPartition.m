% flowPartition  Maximum s-t flow and minimum cut of a sparse capacity network.
%
%   [val, Z] = flowPartition(CapacityMat, s, t)
%
%   Computes the value of a maximum flow from node s to node t in the
%   directed network whose arc from node i to node j has the capacity
%   CapacityMat(i, j) (Dinic's method), and labels the nodes by a minimum
%   cut. Only stored entries are arcs; an entry that is zero, negative or
%   NaN, and a diagonal entry, never carries flow.
%
%   Speed: when every capacity is a whole number or Inf (finite ones
%   summing below 2^53), a faster method may compute the flow instead,
%   chosen from the network's shape: where many nodes have an arc from s
%   and many one to t, as in image and volume segmentation, a search-tree
%   method (Boykov and Kolmogorov); where few do and the network has fewer
%   than 8 stored entries per node (layered, transport and grid-like
%   networks), a push-relabel method (Cherkassky and Goldberg). val and Z
%   are the same, bit for bit, as Dinic's method gives; only the time
%   differs.
%
%   Inputs
%     CapacityMat  n-by-n sparse matrix of capacities. Its real part is
%                  used (an imaginary part is ignored). A sparse logical
%                  matrix gives capacity 1 to each true entry, as
%                  double(CapacityMat) would. Inf is an unlimited arc.
%     s, t         source and sink node numbers, scalars of any numeric
%                  class, truncated toward zero (2.9 is node 2); they must
%                  lie in 1..n and differ.
%
%   Outputs (both must be requested)
%     val  the maximum flow value, a double. Fractional capacities are
%          summed in the order the flow is found, so val is reproducible to
%          the last bit. Beyond 2^53 it is the sum computed in doubles.
%     Z    1-by-n logical row. On Linux and Windows, Z(v) is true exactly
%          when node v can be reached from s along arcs with residual
%          capacity left after the maximum flow (the source side of a
%          minimum cut; Z(s) is true). On macOS, Z(v) is true exactly when
%          t can be reached from v that way (the sink side; Z(t) is true).
%          A node on neither side, such as one without arcs, is false.
%
%   Errors
%     [val, Z] = flowPartition(CapacityMat, s, t) requires 3 input arguments.
%     [val, Z] = flowPartition(CapacityMat, s, t) requires 2 output arguments.
%     CoapacityMat must be sparse
%     s and t must be scalar.
%     CapacityMat must be square.
%     CapacityMat must have at most 2147483647 rows and columns.
%     s and t must be real numbers.   (a string, cell, record or complex
%         value)
%     s and t must be node numbers from 1 to size(CapacityMat, 1).
%         (also NaN, Inf and a 0-by-0 CapacityMat)
%     s and t must be different nodes.
%     The call needs 41.3 GB of memory but only 14.2 GB is available.
%         (identifier MATLAB:flowPartition:outOfMemory; the network, 40
%         bytes per stored entry (56 when the capacities sum to 2^30 or
%         more) and 64 per node, and the outputs do not fit in what is
%         available now: the smallest of the machine's available memory,
%         the process's address-space and data limits and its memory
%         cgroup's limit)
%     The flow is unbounded: CapacityMat has a path of infinite capacities
%         from s to t.
%     CapacityMat has too many entries in one node's row and column.
%         (more than 2147483647 together)
%
%   Example
%     C = sparse([1 1 2], [2 3 3], [3 1 2], 3, 3);   % arcs 1->2, 1->3, 2->3
%     [val, Z] = flowPartition(C, 1, 3)              % val = 3; Z = [1 1 0] (macOS: [0 0 1])
%
%   Ctrl-C stops the call within a fraction of a second, in each of its
%   stages (the network built from the matrix, the flow, the labelling);
%   nothing is assigned.
%
%   See also sparse, digraph.
