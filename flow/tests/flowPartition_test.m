% flowPartition in octave-cli: values and labels, the refused calls where
% Octave has a part in them, and the session going on after each.
1;

function call2(varargin)
  [~, ~] = flowPartition(varargin{:});
end

function check(cond, what)
  if ~cond
    error('flowPartition_test:failed', '%s', what);
  end
end

sinkSide = ismac();
pick = @(src, snk) logical(ifelse_(sinkSide, snk, src));
function v = ifelse_(c, a, b)
  if c, v = a; else, v = b; end
end

% ---- values, labels, classes and shapes
cases = {
  % name, CapacityMat, s, t, val, source side, sink side
  'one arc',          sparse(1, 2, 3, 2, 2),                1,   2, 3,    [1 0],   [0 1]
  'two minimum cuts', sparse([1 2], [2 3], [1 1], 3, 3),    1,   3, 1,    [1 0 0], [0 0 1]
  'unique cut',       sparse([1 2], [2 3], [1 2], 3, 3),    1,   3, 1,    [1 0 0], [0 1 1]
  'below diagonal',   sparse(2, 1, 5, 2, 2),                1,   2, 0,    [1 0],   [0 1]
  's = 2.9',          sparse([1 2], [3 3], [4 7], 3, 3),    2.9, 3, 7,    [0 1 0], [0 0 1]
  'diagonal entries', sparse([1 1 2 2], [1 2 2 3], [9 1 4 2], 3, 3), 1, 3, 1, [1 0 0], [0 1 1]
  'triangle',         sparse([1 1 2], [2 3 3], [3 1 2], 3, 3), 1, 3, 3,   [1 1 0], [0 0 1]
  'int32 nodes',      sparse([1 2], [3 3], [4 7], 3, 3),    int32(2), uint8(3), 7, [0 1 0], [0 0 1]
  'infinite in series', sparse([1 2], [2 3], [Inf 5], 3, 3), 1, 3, 5,   [1 1 0], [0 0 1]
  'huge capacities',  sparse([1 2], [2 3], [1e30 3e30], 3, 3), 1, 3, 1e30, [1 0 0], [0 1 1]
};
for k = 1:rows(cases)
  [name, A, s, t, want, src, snk] = cases{k, :};
  [val, Z] = flowPartition(A, s, t);
  check(isa(val, 'double') && isreal(val) && ~issparse(val) && isequal(size(val), [1 1]), [name ': val']);
  check(islogical(Z) && ~issparse(Z) && isequal(size(Z), [1 columns(A)]), [name ': Z class']);
  check(val == want, sprintf('%s: val %g, expected %g', name, val, want));
  check(isequal(Z, pick(src, snk)), [name ': Z']);
end

% Fractional capacities: the bits of the sum depend on the order of pushes.
A = sparse([1 1 2 3 2], [2 3 4 4 3], [0.1 0.2 0.3 0.7 0.05], 4, 4);
[val, Z] = flowPartition(A, 1, 4);
check(val == (0.1 + 0.2), sprintf('fractional: %.17g', val));

% A sparse logical matrix is the matrix of unit capacities.
L = sparse(logical([0 1 1 0; 0 0 1 1; 0 0 1 1; 0 0 0 0]));
[v1, Z1] = flowPartition(L, 1, 4);
[v2, Z2] = flowPartition(double(L), 1, 4);
check(v1 == 2 && v1 == v2 && isequal(Z1, Z2), 'logical matrix');

% The imaginary part is never read.
[v1, Z1] = flowPartition(sparse([1 2], [2 3], [2 1] + 5i, 3, 3), 1, 3);
check(v1 == 1 && isequal(Z1, pick([1 1 0], [0 0 1])), 'complex matrix');

% A path of a million nodes.
n = 1e6;
A = sparse(1:n-1, 2:n, [1.5 * ones(1, 499999), 0.75, 1.5 * ones(1, n - 500001)], n, n);
[val, Z] = flowPartition(A, 1, n);
check(val == 0.75 && nnz(Z) == 500000 && Z(ifelse_(sinkSide, n, 1)), 'million-node path');

% A bottleneck of 1e15 (about 466000 pushes of 2^31 - 1 one by one) and one
% of 1e300 (which one by one would never end).
[val, ~] = flowPartition(sparse([1 2 1], [2 3 3], [1e15 + 0.5, 3e15, 1/3], 3, 3), 1, 3);
want = 1/3;  % the push on 1 -> 3 comes first, then the pushes of 2^31 - 1
left = 1e15 + 0.5;
while left >= 2^31 - 1
  want = want + (2^31 - 1);
  left = left - (2^31 - 1);
end
want = want + left;
check(val == want, sprintf('1e15: %.17g, expected %.17g', val, want));
[val, ~] = flowPartition(sparse([1 2 1], [2 3 3], [1e300, 1e301, 0.5], 3, 3), 1, 3);
check(val == 1e300, sprintf('1e300: %g', val));

% ---- refused calls where Octave has a part in them: the argument counts it
% passes, node numbers on both sides that the gateway test tries on one, and
% the error raised after the flow (the gateway test's table has the other
% refusals, with the same inputs)
P = sparse([1 2], [2 3], [1 2], 3, 3);
expect_error(@() call2(P, 1), '[val, Z] = flowPartition(CapacityMat, s, t) requires 3 input arguments.');
expect_error(@() call2(P, 1, 3, 0), '[val, Z] = flowPartition(CapacityMat, s, t) requires 3 input arguments.');
expect_error(@() flowPartition(P, 1, 3, 0), '[val, Z] = flowPartition(CapacityMat, s, t) requires 3 input arguments.');
expect_error(@() flowPartition(P, 1, 3), '[val, Z] = flowPartition(CapacityMat, s, t) requires 2 output arguments.');
expect_error(@() flowPartition(full(P), 1, 3), '[val, Z] = flowPartition(CapacityMat, s, t) requires 2 output arguments.');
range = 's and t must be node numbers from 1 to size(CapacityMat, 1).';
for bad = {0, 0.5, -1, NaN, -Inf, Inf, 4, 2^32 + 3, 1e300}
  expect_error(@() call2(P, bad{1}, 3), range);
  expect_error(@() call2(P, 1, bad{1}), range);
end
% Raised after the flow has run.
expect_error(@() call2(sparse([1 2 1], [2 3 3], [Inf Inf 1], 3, 3), 1, 3), ...
             'The flow is unbounded: CapacityMat has a path of infinite capacities from s to t.');

% The session goes on.
[val, Z] = flowPartition(P, 1, 3);
check(val == 1, 'after the errors');
