% matrixMagnitude called from Octave as a user calls it.

assert(matrixMagnitude([1 2; 3 4]), 5.477225575051661);
assert(matrixMagnitude([3 4]), 5);
assert(matrixMagnitude([3; 4]), 5);
assert(matrixMagnitude([-3 4]), 5);
assert(matrixMagnitude(sparse([1 2; 3 4])), 5.477225575051661);
r = matrixMagnitude(zeros(2, 2, 2) + 1);
assert(r, sqrt(8));
assert(isa(r, 'double') && isreal(r) && ~issparse(r) && isequal(size(r), [1 1]));

% empty shapes, full and sparse, and a sparse matrix that stores nothing
for sz = {[0 0], [0 5], [5 0]}
  assert(matrixMagnitude(zeros(sz{1})), 0);
  assert(matrixMagnitude(sparse(zeros(sz{1}))), 0);
end
assert(matrixMagnitude(sparse(4, 6)), 0);

% NaN and infinities come back as they are; no scaling
assert(isnan(matrixMagnitude([1 NaN Inf])));
assert(matrixMagnitude([1 -Inf 2]), Inf);
assert(matrixMagnitude(sparse([0 1e155; 0 0])), Inf);
assert(matrixMagnitude([0 1e-170]), 0);

% the sum is taken in storage order: the tiny squares vanish beside the
% leading 1 and the norm is exactly 1, full or sparse
A = [1, 1e-8 * ones(1, 63)];
assert(matrixMagnitude(A) == 1);
assert(matrixMagnitude(sparse(reshape(A, 8, 8))) == 1);

% a sparse matrix and its full form agree to the bit
rand('seed', 3);
F = rand(60, 40) .* (rand(60, 40) > 0.5) .* 10 .^ round(20 * rand(60, 40) - 10);
assert(matrixMagnitude(sparse(F)) == matrixMagnitude(F));

% the real part of a complex input
assert(matrixMagnitude([3+100i, 4-2i]), 5);
assert(matrixMagnitude(sparse([3+1i 0; 0 4-7i])), 5);

% errors
expect_error(@() matrixMagnitude(1, 2), 'magnitudeOf: requires at most 1 input arguments.');
expect_error(@() matrixMagnitude(), 'magnitudeOf: requires 1 input argument.');
try
  [a, b] = matrixMagnitude(1);
  error('two outputs were accepted');
catch err
  assert(strcmp(err.message, 'matrixMagnitude: magnitudeOf: requires at most 1 output argument.') || ...
         strcmp(err.message, 'magnitudeOf: requires at most 1 output argument.'), err.message);
end
for x = {single([3 4]), int32([3 4]), uint8(7), true, 'ab', sparse(true(2)), {1}, struct('a', 1)}
  expect_error(@() matrixMagnitude(x{1}), 'magnitudeOf: input must be of type double.');
end

% the session goes on after an error
assert(matrixMagnitude([3 4]), 5);
