% Calls whose outputs or scratch cannot fit are refused by the memory guard,
% quickly, and the session goes on; NaN and Inf in the eigen plug-ins are
% refused at once. Run under `ulimit -v` (tests/survival/run-octave): the
% guard sees the address space left, and a guard that let a call through
% would end on Octave's allocation error, not the guard's.
1;

function bytes = headroom()
  % Address space left under the limit, after the plug-ins are loaded.
  limits = fileread('/proc/self/limits');
  line = regexp(limits, 'Max address space\s+(\S+)', 'tokens', 'once');
  if isempty(line) || strcmp(line{1}, 'unlimited')
    error('memory_guard_test:limit', 'this test needs an address-space limit (ulimit -v)');
  end
  statm = sscanf(fileread('/proc/self/statm'), '%d');
  bytes = str2double(line{1}) - statm(1) * 4096;
end

function expectGuard(f, identifier)
  % The guard's error: its identifier and its message naming both figures.
  started = tic;
  try
    f();
  catch err
    took = toc(started);
    if ~strcmp(err.identifier, identifier)
      error('memory_guard_test:identifier', 'expected %s, got %s: %s', identifier, err.identifier, err.message);
    end
    if isempty(regexp(err.message, 'he call needs [0-9.]+ [kMGTPE]?B of memory but only [0-9.]+ [kMGTPE]?B is available\.$', 'once'))
      error('memory_guard_test:message', 'unexpected message: %s', err.message);
    end
    if took > 2
      error('memory_guard_test:slow', '%s took %.1f s to refuse', identifier, took);
    end
    % The session goes on.
    assert(isequal(listSubsets(4, 2), [0 0 0 1 1 2; 1 2 3 2 3 3]));
    return;
  end
  error('memory_guard_test:none', 'expected %s, but the call succeeded', identifier);
end

function bytes = guardFigure()
  % What the guard sees as available now, from its refusal of a call that no
  % machine here can hold (three significant figures).
  try
    listSubsets(2^31, 1);
  catch err
    t = regexp(err.message, 'only ([0-9.]+) (bytes|kB|MB|GB) is available', 'tokens', 'once');
    if isempty(t)
      error('memory_guard_test:figure', 'no figure in: %s', err.message);
    end
    scale = struct('bytes', 1, 'kB', 1e3, 'MB', 1e6, 'GB', 1e9);
    bytes = str2double(t{1}) * scale.(t{2});
    return;
  end
  error('memory_guard_test:figure', 'listSubsets(2^31, 1) was not refused');
end

% Load every plug-in first: their solver libraries take address space.
fullSpectrum(1); selectSpectrum(1, 1, 1, struct('range', 1, 'abstol', 0)); blockSpectrum(1, 1);
listSubsets(1, 1); listMultisets(1, 1); groupIsoFit(1);
[~, ~] = flowPartition(sparse([0 1; 0 0]), 1, 2);

% ---- numbers that ask for more than any machine here
expectGuard(@() listSubsets(2^31, 1), 'MATLAB:listSubsets:outOfMemory');
expectGuard(@() listMultisets(2^31, 1), 'MATLAB:listMultisets:outOfMemory');
% A sparse b of 10^11 rows stores one value; its dense copy and the four
% other n-sized arrays would take 4 TB.
expectGuard(@() groupIsoFit(sparse(1e11, 1)), 'MATLAB:groupIsoFit:outOfMemory');
[x, blocks] = groupIsoFit([1; 2; 3]);
assert(isequal(blocks, [2 3]));

% ---- Octave copies each output when the call returns, so an output of more
% than half of what is available cannot fit: just above half it is refused
% (a guard that counted it once would let it through, and the copy would
% end on Octave's own allocation error), just below half it runs.
for f = {@listSubsets, @listMultisets}
  n = floor(0.55 * guardFigure() / 8);
  expectGuard(@() f{1}(n, 1), ['MATLAB:' func2str(f{1}) ':outOfMemory']);
end
n = floor(0.45 * guardFigure() / 8);
C = listSubsets(n, 1);
assert(isequal(size(C), [1 n]) && C(end) == n - 1);
clear C;
% commonFactors: one double per column, however little S stores. S's
% column starts take 0.4 of what is available, the output and its copy
% would take 0.8 of it: 0.6 is left.
S = sparse(1, floor(guardFigure() / 20));
expectGuard(@() commonFactors(S), 'MATLAB:commonFactors:outOfMemory');
clear S;
g = commonFactors(sparse(1, floor(guardFigure() / 40)));
assert(all(g == 1));
clear g;

% ---- an order whose matrix fits, but not the call's outputs and workspace:
% A takes a third of what is left; fullSpectrum needs 4 times A (V, its copy
% on return, a workspace of twice A), selectSpectrum 3 times, blockSpectrum
% with the one block 4 times.
left = headroom();
n = floor(sqrt(left / 3 / 8));
A = eye(n) + 0;  % full storage
assert(issparse(A) == false && isa(A, 'double'));
expectGuard(@() fullSpectrum(A), 'MATLAB:fullSpectrum:outOfMemory');
expectGuard(@() selectSpectrum(A, 1, 2, struct('range', 3, 'abstol', 0)), 'MATLAB:selectSpectrum:outOfMemory');
expectGuard(@() blockSpectrum(A, n), 'MATLAB:blockSpectrum:outOfMemory');
clear A;

% ---- the same calls on a small order still work
[V, D] = fullSpectrum([2 1; 1 2]);
assert(max(abs(full(diag(D))' - [1 3])) < 1e-12);
[Z, W, m] = selectSpectrum([2 1; 1 2], 1, 1, struct('range', 3, 'abstol', 0));
assert(m == 1 && abs(W(1) - 1) < 1e-12);

% ---- NaN and Inf answer at once; 1e308 and realmax are ordinary entries
started = tic;
expect_error(@() fullSpectrum([NaN 1; 1 2]), 'spectrumOf: matrix must not contain NaN or Inf.');
expect_error(@() fullSpectrum(nan(400), 0), 'spectrumOf: matrix must not contain NaN or Inf.');
B = zeros(50); B(20, 20) = NaN;
expect_error(@() fullSpectrum(B), 'spectrumOf: matrix must not contain NaN or Inf.');
expect_error(@() blockSpectrum([1 1 1 1, NaN 0 0 1], [2 2]), 'spectrumOf: matrix must not contain NaN or Inf.');
expect_error(@() selectSpectrum(nan(1000), 1, 2, struct('range', 1, 'abstol', 0)), ...
             'windowSpectrum: matrix must not contain NaN or Inf.');
expect_error(@() selectSpectrum([1 Inf; Inf 1], 1, 2, struct('range', 1, 'abstol', 0)), ...
             'windowSpectrum: matrix must not contain NaN or Inf.');
expect_error(@() selectSpectrum(eye(2), 1, 2, struct('range', 3, 'abstol', Inf)), ...
             'windowSpectrum: options.abstol must be finite.');
assert(toc(started) < 5);
[V, D] = fullSpectrum([1e308 0; 0 realmax]);
assert(all(isfinite(full(diag(D)))));
[V, e] = blockSpectrum([1e308 0 0 1e308], 2);
assert(all(isfinite(e)));
[Z, W, m] = selectSpectrum(1e308 * eye(3), 1, 3, struct('range', 3, 'abstol', 0));
assert(m == 3 && all(isfinite(W)));
