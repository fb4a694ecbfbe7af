% listMultisets as an Octave user calls it: results, every check with its
% identifier, the overflow of choose, and inputs beyond the enumerator.

C = listMultisets(3, 2);
assert(isequal(C, [0 0 0 1 1 2; 0 1 2 1 2 2]));
assert(isa(C, 'double') && isreal(C) && ~issparse(C));
assert(isequal(listMultisets(3.7, 2.9), C));
assert(isequal(listMultisets(2, 3), [0 0 0 1; 0 0 1 1; 0 1 1 1]));
assert(isequal(listMultisets(1, 4), zeros(4, 1)));
assert(isequal(listMultisets(4, 1), 0:3));
E = listMultisets(0, 3);
assert(isa(E, 'double') && isequal(size(E), [3 0]));
% The multisets of n values are the sorted rows of all n^k sequences.
for nk = [4 3; 3 5; 6 2; 5 1]'
  n = nk(1); k = nk(2);
  seqs = dec2base(0:n^k-1, n, k) - '0';
  sorted = seqs(all(diff(seqs, 1, 2) >= 0, 2), :);
  assert(isequal(listMultisets(n, k), sorted'));
end

% Errors with their identifiers as Octave reports them: the argument counts
% Octave passes, the classes it makes, and values the gateway test does not
% try (its table has the other refusals, with the same inputs).
id = @(reason) ['MATLAB:listMultisets:' reason];
expect_error(@() listMultisets(4, 2, 1), 'Two input arguments required.', id('invalidNumInputs'));
expect_error(@() listMultisets(), 'Two input arguments required.', id('invalidNumInputs'));
try
  [a, b, c] = listMultisets(4, 2);
  error('three outputs were accepted');
catch err
  assert(strcmp(err.identifier, id('maxlhs')), err.message);
  assert(strcmp(err.message, 'listMultisets: Too many output arguments.'), err.message);
end
expect_error(@() listMultisets(uint8(4), 2), 'Input argument must be of type double.', id('inputNotDouble'));
expect_error(@() listMultisets(4, 'a'), 'Input argument must be of type double.', id('inputNotDouble'));
expect_error(@() listMultisets(5, 0), 'Second argument must be a positive integer.', id('inputNotDouble'));
expect_error(@() listMultisets(5, -1), 'Second argument must be a positive integer.', id('inputNotDouble'));
% NaN and negative n convert to 0: the empty k-by-0 result.
assert(isequal(size(listMultisets(NaN, 2)), [2 0]));
assert(isequal(size(listMultisets(-7, 2)), [2 0]));
expect_error(@() listMultisets(Inf, 1), 'Input arguments must be smaller than 2^32.', id('inputTooLarge'));

% The overflow of choose ends the call with its text; the session goes on.
expect_error(@() listMultisets(35, 34), 'overflow in choose');
expect_error(@() listMultisets(1, 68), 'overflow in choose');
assert(isequal(listMultisets(3, 2), C));

% A count that fits in 64 bits while the output does not fit Octave's sizes.
expect_error(@() listMultisets(4e6, 3), 'Output is too large to create.', id('outputTooLarge'));
% Its element count (about 2^62) fits Octave's sizes, its bytes do not.
expect_error(@() listMultisets(2^31, 2), 'Output is too large to create.', id('outputTooLarge'));
assert(isequal(listMultisets(2, 1), [0 1]));

% A complex n or k counts by its real part, a sparse one by its value.
assert(isequal(listMultisets(sparse(3), 2 - 1i), listMultisets(3, 2)));
assert(isequal(size(listMultisets(sparse(0), 2)), [2 0]));
