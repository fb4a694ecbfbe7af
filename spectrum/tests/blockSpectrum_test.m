% blockSpectrum in Octave: packed layouts against eig block by block, empty
% blocks, truncated sizes, the flag, empty input, one output, and the
% messages where Octave has a part in them: the argument counts it passes,
% the classes it makes, and sizes the gateway test does not try (its table
% has the other refusals, with the same inputs).

% Blocks of the given orders, random symmetric, packed with NaN lower triangles.
1;  % a script, not a function file

function varargout = call_with(nout, f, varargin)
  [varargout{1:nout}] = f(varargin{:});
end

function [packed, blocks] = pack_blocks(orders)
  packed = [];
  blocks = cell(1, numel(orders));
  for k = 1:numel(orders)
    b = orders(k);
    U = triu(rand(b) - 0.5);
    blocks{k} = U + triu(U, 1)';
    P = U + tril(nan(b), -1);
    packed = [packed; P(:)];
  end
end

function check_blocks(blocks, V, e)
  s = 0;  t = 0;
  for k = 1:numel(blocks)
    S = blocks{k};  b = rows(S);
    if b == 0, continue; end
    Vk = reshape(V(s + 1:s + b^2), b, b);
    ek = e(t + 1:t + b);
    tol = 10 * max(b, 1) * eps * max(norm(S, 'fro'), 1);
    assert(issorted(ek) && max(abs(ek - eig(S))) <= tol);
    assert(norm(S * Vk - Vk * diag(ek), 'fro') <= tol && norm(Vk' * Vk - eye(b), 'fro') <= tol);
    s += b^2;  t += b;
  end
end

rand('seed', 3);
layouts = {
  [2 2 2],      [2 6]     % side by side
  [1 3],        [10 1]    % a column
  [2 0 3],      [1 13]    % an empty block is skipped
  [0 300 0 40], [10 9160] % orders that use divide and conquer
  ones(1, 1000) * 3, [3 3000]
};
for row = 1:rows(layouts)
  [orders, shape] = layouts{row, :};
  [packed, blocks] = pack_blocks(orders);
  packed = reshape(packed, shape);
  packed0 = packed;
  [V, e] = blockSpectrum(packed, orders);
  assert(isequaln(packed, packed0));
  assert(isequal(size(V), shape) && isequal(size(e), [sum(orders) 1]));
  check_blocks(blocks, V, e);
end

% Truncated sizes, the flag, empty input, fewer outputs.
[packed, blocks] = pack_blocks([2 3]);
[V, e] = blockSpectrum(packed, [2.9 3.2]);
check_blocks(blocks, V, e);
for flag = [1 1.5]
  [Vf, ef] = blockSpectrum(packed, [2 3], flag);
  assert(isequal(Vf, V) && isequal(ef, e));
end
for flag = [0 2 0.5 -1 NaN]
  [~, ef] = blockSpectrum(packed, [2 3], flag);
  assert(max(abs(ef - e)) < 1e-13);
end
[V0, e0] = blockSpectrum(zeros(0, 3), []);
assert(isequal(size(V0), [0 3]) && isequal(size(e0), [0 0]));
[V0, e0] = blockSpectrum([], [0 0]);
assert(isempty(V0) && isequal(size(e0), [0 0]));
assert(isequal(blockSpectrum(packed, [2 3]), V));
assert(isequal(blockSpectrum(7, 1), 1));

msg = @(text) ['spectrumOf: ' text];
expect_error(@() blockSpectrum(packed, [2 3], 1, 1), msg('requires at most 3 input arguments.'));
expect_error(@() call_with(3, @blockSpectrum, packed, [2 3]), msg('requires at most 2 output argument.'));
expect_error(@() blockSpectrum(packed), msg('requires at least 2 input arguments.'));
expect_error(@() blockSpectrum(packed, [2 3], true), msg('options must be 0 or 1'));
expect_error(@() blockSpectrum(single(packed), [2 3]), msg('blocks must be real double.'));
expect_error(@() blockSpectrum(packed, int32([2 3])), msg('block sizes must be real double.'));
expect_error(@() blockSpectrum(zeros(5, 1), 2^62), msg('block sizes are too large.'));
expect_error(@() blockSpectrum(zeros(5, 1), [3e9 3e9]), msg('block sizes are too large.'));
