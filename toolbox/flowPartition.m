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
%         (identifier MATLAB:flowPartition:outOfMemory; the network, 48
%         bytes per stored entry (56 when the capacities sum to 2^30 or
%         more) and 136 per node, and the outputs do not fit in what is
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

%!test
%! C = sparse([1 1 2], [2 3 3], [3 1 2], 3, 3);
%! [val, Z] = flowPartition(C, 1, 3);
%! assert(val, 3);
%! if ismac, assert(Z, logical([0 0 1])); else, assert(Z, logical([1 1 0])); end
%!error <\[val, Z\] = flowPartition\(CapacityMat, s, t\) requires 2 output arguments\.$> flowPartition(sparse(2, 2), 1, 2)
%!error <CoapacityMat must be sparse$> [val, Z] = flowPartition([0 1; 0 0], 1, 2)
%!error <s and t must be different nodes\.$> [val, Z] = flowPartition(sparse(2, 2), 2, 2.5)
%!error <The flow is unbounded: CapacityMat has a path of infinite capacities from s to t\.$>
%! [val, Z] = flowPartition(sparse([1 2], [2 3], [Inf Inf], 3, 3), 1, 3);
%!test
%! % The labels mark a cut whose capacity is val: the arcs from the side of
%! % s to the side of t carry the whole flow. Once with fractional
%! % capacities (Dinic's method), once with whole ones and an arc from s to
%! % every node and from every node to t (the search trees); there a plain
%! % shortest-augmenting-path search confirms that no larger flow exists
%! % and that the labels are the nodes it leaves reachable (from s; on
%! % macOS those that reach t).
%! rand('state', 1);
%! n = 40;
%! [i, j] = find(rand(n) < 0.15);
%! c = rand(numel(i), 1);
%! nets = {sparse(i, j, c, n, n), ...
%!         sparse([i; ones(n, 1); (1:n)'], [j; (1:n)'; n * ones(n, 1)], ceil(9 * [c; rand(2 * n, 1)]), n, n)};
%! for k = 1:numel(nets)
%!   C = nets{k};
%!   [val, Z] = flowPartition(C, 1, n);
%!   S = Z;
%!   if ismac, S = ~Z; end
%!   assert(S(1) && ~S(n));
%!   assert(val > 0);
%!   assert(full(sum(sum(C(S, ~S)))), val, -1e-12);
%! end
%! R = full(C) .* ~eye(n);   % residual capacities; diagonal arcs carry nothing
%! flow = 0;
%! while true
%!   from = zeros(1, n); from(1) = -1; queue = 1;
%!   while ~isempty(queue) && ~from(n)
%!     u = queue(1); queue(1) = [];
%!     v = find(R(u, :) > 0 & ~from); from(v) = u; queue = [queue v];
%!   end
%!   if ~from(n), break; end
%!   path = n; while path(1) ~= 1, path = [from(path(1)) path]; end
%!   arcs = sub2ind([n n], path(1:end - 1), path(2:end));
%!   back = sub2ind([n n], path(2:end), path(1:end - 1));
%!   b = min(R(arcs));
%!   R(arcs) = R(arcs) - b; R(back) = R(back) + b; flow = flow + b;
%! end
%! assert(val, flow);
%! if ismac
%!   reach = false(1, n); reach(n) = true;
%!   while true, more = reach | any(R(:, reach) > 0, 2)'; if isequal(more, reach), break; end, reach = more; end
%!   assert(Z, reach);
%! else
%!   assert(Z, from ~= 0);
%! end
