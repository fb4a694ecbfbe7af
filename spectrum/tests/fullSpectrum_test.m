% fullSpectrum in Octave: results against eig, the upper triangle only, the
% flag, empty and 1-by-1 input, one output, and the messages where Octave
% has a part in them: the argument counts it passes and the classes it makes
% (the shape and sparse refusals are the gateway test's, with the same inputs).

1;  % a script, not a function file

function varargout = call_with(nout, f, varargin)
  [varargout{1:nout}] = f(varargin{:});
end

function check_pairs(S, V, d, tol)
  n = rows(S);
  assert(norm(S * V - V * diag(d), 'fro') <= tol * n * eps * max(norm(S, 'fro'), realmin));
  assert(norm(V' * V - eye(n), 'fro') <= tol * n * eps);
  assert(issorted(d));
end

rand('seed', 1);
for n = [5 300 500]   % orders above 25 use the integer workspace of divide and conquer
  U = triu(rand(n) - 0.5);
  S = U + triu(U, 1)';
  A = U + tril(nan(n), -1);     % the lower triangle must not be read
  A0 = A;
  [V, D] = fullSpectrum(A);
  assert(isequaln(A, A0));
  assert(issparse(D) && isequal(size(D), [n n]) && nnz(D) == n);
  [i, j] = find(D);
  assert(isequal(i, (1:n)') && isequal(j, (1:n)'));
  d = full(diag(D));
  check_pairs(S, V, d, 10);
  assert(max(abs(d - eig(S))) <= 10 * n * eps * norm(S, 'fro'));
end

% The flag: its first element truncated toward zero; 1 gives eigenvectors.
S = [4 1 0; 1 3 1; 0 1 2];
[V1, D1] = fullSpectrum(S);
for flag = {1, 1.7, [1 0]}
  [V, D] = fullSpectrum(S, flag{1});
  assert(isequal(V, V1) && isequal(D, D1));
end
for flag = {0, 0.9, 2, -1, NaN, [0 1]}
  [V, D] = fullSpectrum(S, flag{1});
  assert(nnz(D) == 3 && max(abs(diag(D) - diag(D1))) < 1e-13);
end

% Empty, 1-by-1, a zero eigenvalue, and fewer outputs than two.
[V, D] = fullSpectrum(zeros(0, 0));
assert(isequal(size(V), [0 0]) && issparse(D) && isequal(size(D), [0 0]));
[V, D] = fullSpectrum(-2.5);
assert(V == 1 && issparse(D) && full(D) == -2.5);
[V, D] = fullSpectrum(diag([0 3 0]));
assert(nnz(D) == 3 && isequal(full(diag(D)), [0; 0; 3]));
V = fullSpectrum(S);
assert(isequal(V, V1));
fullSpectrum(S);
assert(isequal(ans, V1));

expect_error(@() fullSpectrum(S, 1, 1), 'spectrumOf: requires at most 2 input arguments.');
expect_error(@() call_with(3, @fullSpectrum, S), 'spectrumOf: requires at most 2 output argument.');
expect_error(@() fullSpectrum(), 'spectrumOf: requires at least 1 input argument.');
for bad = {single(S), int32(S), S + 1i, true(2), 'ab'(1)}
  expect_error(@() fullSpectrum(bad{1}), 'spectrumOf: matrix must be real double.');
end
for bad = {[], true, single(1), 1i, 'a', {1}}
  expect_error(@() fullSpectrum(S, bad{1}), 'spectrumOf: flag must be a non-empty real double array.');
end

% An array of more dimensions is read as size(A, 1) rows by the rest, as
% Octave's mxGetN counts them: 2-by-1-by-2 is the 2-by-2 matrix.
[V, D] = fullSpectrum(reshape([2 1 1 2], 2, 1, 2));
[V2, D2] = fullSpectrum([2 1; 1 2]);
assert(isequal(size(V), [2 2]) && isequal(V, V2) && isequal(D, D2));
expect_error(@() fullSpectrum(ones(2, 2, 2)), 'spectrumOf: matrix must be square.');
