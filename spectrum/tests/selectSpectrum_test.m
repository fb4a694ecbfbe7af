% selectSpectrum in Octave: the three selections against eig, truncated
% codes and indices, full-size outputs, the upper triangle only, order 0,
% fewer outputs, and the messages where Octave has a part in them: the
% argument counts it passes, the classes and records it makes, and bounds
% the gateway test does not try (its table has the other refusals, with the
% same inputs).

1;  % a script, not a function file

function varargout = call_with(nout, f, varargin)
  [varargout{1:nout}] = f(varargin{:});
end

opts = @(range) struct('range', range, 'abstol', 0);

% The examples: (VL, VU] is half-open; indices are truncated.
[Z, W, m] = selectSpectrum(diag([1 2 3]), 1, 2, opts(2));
assert(m == 1 && W(1) == 2 && abs(Z(2, 1)) == 1);
assert(isequal(size(Z), [3 3]) && isequal(size(W), [3 1]));
[Z, W, m] = selectSpectrum(diag([1 2 3]), 3, 4, opts(2));
assert(m == 0 && isequal(size(Z), [3 3]) && isequal(size(W), [3 1]));

rand('seed', 2);
for n = [6 300]
  U = triu(rand(n) - 0.5);
  S = U + triu(U, 1)';
  A = U + tril(nan(n), -1);
  A0 = A;
  e = eig(S);
  tol = 10 * n * eps * norm(S, 'fro');
  check = @(Z, W, m, want) assert(m == numel(want) && max(abs(W(1:m) - want)) <= tol ...
      && norm(S * Z(:, 1:m) - Z(:, 1:m) * diag(W(1:m)), 'fro') <= tol ...
      && norm(Z(:, 1:m)' * Z(:, 1:m) - eye(m), 'fro') <= 10 * n * eps);
  for code = [1 0 4 -1 NaN]   % all, bounds not read
    [Z, W, m] = selectSpectrum(A, [], [], opts(code));
    check(Z, W, m, e);
  end
  for code = [3 3.99]
    [Z, W, m] = selectSpectrum(A, 2.9, 4.2, opts(code));
    check(Z, W, m, e(2:4));
  end
  vl = (e(2) + e(3)) / 2;  vu = (e(end - 1) + e(end)) / 2;
  for code = [2 2.7]
    [Z, W, m] = selectSpectrum(A, vl, vu, opts(code));
    check(Z, W, m, e(3:end - 1));
  end
  assert(isequaln(A, A0));
end

[Z, W, m] = selectSpectrum(zeros(0), 5, 1, opts(3));
assert(isequal(size(Z), [0 0]) && isequal(size(W), [0 1]) && m == 0);
S = [2 1; 1 2];
[Z3, W3] = selectSpectrum(S, [], [], opts(1));
Z = selectSpectrum(S, [], [], opts(1));
assert(isequal(Z, Z3) && max(abs(W3 - [1; 3])) < 1e-14);

msg = @(text) ['windowSpectrum: ' text];
expect_error(@() selectSpectrum(S, 1, 2, opts(1), 5), msg('requires at most 4 input arguments.'));
expect_error(@() call_with(4, @selectSpectrum, S, 1, 2, opts(1)), msg('requires at most 3 output argument.'));
expect_error(@() selectSpectrum(S, 1, 2), msg('requires 4 input arguments.'));
expect_error(@() selectSpectrum(single(S), 1, 2, opts(1)), msg('matrix must be real double.'));
expect_error(@() selectSpectrum(S, 1, 2, struct('range', 1)), msg('options must have a field abstol.'));
expect_error(@() selectSpectrum(S, 1, 2, struct('range', 'a', 'abstol', 0)), msg('options.range must be a real double value.'));
expect_error(@() selectSpectrum(S, 1, int8(2), opts(2)), msg('upper bound must be a real double value.'));
expect_error(@() selectSpectrum(S, 0.5, 2, opts(3)), msg('lower index must lie between 1 and the matrix order.'));
expect_error(@() selectSpectrum(S, 3, 3, opts(3)), msg('lower index must lie between 1 and the matrix order.'));
expect_error(@() selectSpectrum(S, 1, 3, opts(3)), msg('upper index must lie between the lower index and the matrix order.'));

% An array of more dimensions is read as size(A, 1) rows by the rest, as
% Octave's mxGetN counts them: 2-by-1-by-2 is the 2-by-2 matrix.
[Z, W, m] = selectSpectrum(reshape([2 1 1 2], 2, 1, 2), [], [], opts(1));
[Z2, W2, m2] = selectSpectrum([2 1; 1 2], [], [], opts(1));
assert(isequal(size(Z), [2 2]) && isequal(Z, Z2) && isequal(W, W2) && m == 2);
expect_error(@() selectSpectrum(ones(2, 2, 2), [], [], opts(1)), msg('matrix must be square.'));

% Under Octave, Z is an array Octave makes itself (its builtin zeros), which
% the plug-in writes into. Two calls' Z are arrays of their own, a zeros of
% the session afterwards is still zeros, and neither a zeros nor a failing
% builtin of the user's on the path changes a bit of the outputs (the first
% is passed by; the second makes the plug-in create Z by itself).
rand('seed', 5);
U = triu(rand(40) - 0.5);  A = U + triu(U, 1)';
[Z1, W1, m1] = selectSpectrum(A, 1, 3, opts(3));
[Z2, W2, m2] = selectSpectrum(A, 1, 3, opts(3));
assert(m1 == 3 && isequal(Z1, Z2) && isequal(W1, W2) && all(all(Z1(:, 4:end) == 0)));
Z1(1, 1) = 7;
assert(Z2(1, 1) != 7 && all(all(zeros(40) == 0)));
shadow = tempname();
mkdir(shadow);
unwind_protect
  fid = fopen(fullfile(shadow, 'zeros.m'), 'w');
  fprintf(fid, 'function z = zeros(varargin)\n  z = ones(varargin{:});\nend\n');
  fclose(fid);
  addpath(shadow);
  [Z3, W3, m3] = selectSpectrum(A, 1, 3, opts(3));
  assert(isequal(typecast(Z3(:), 'uint64'), typecast(Z2(:), 'uint64')) && isequal(W3, W2) && m3 == 3);
  fid = fopen(fullfile(shadow, 'builtin.m'), 'w');
  fprintf(fid, 'function varargout = builtin(varargin)\n  error(''not this one'');\nend\n');
  fclose(fid);
  rehash();
  [Z4, W4, m4] = selectSpectrum(A, 1, 3, opts(3));
  assert(isequal(typecast(Z4(:), 'uint64'), typecast(Z2(:), 'uint64')) && isequal(W4, W2) && m4 == 3);
unwind_protect_cleanup
  rmpath(shadow);
  confirm_recursive_rmdir(false, 'local');
  rmdir(shadow, 's');
end_unwind_protect
