% listSubsets as an Octave user calls it: results, every check with its
% identifier, the overflow of choose, and inputs beyond the enumerator.

C = listSubsets(4, 2);
assert(isequal(C, [0 0 0 1 1 2; 1 2 3 2 3 3]));
assert(isa(C, 'double') && isreal(C) && ~issparse(C));
assert(isequal(listSubsets(4.9, 2.2), C));
assert(isequal(listSubsets(3, 3), [0; 1; 2]));
assert(isequal(listSubsets(1, 1), 0));
assert(isequal(listSubsets(5, 1), 0:4));
assert(isequal(listSubsets(67, 67), (0:66)'));
% Octave's own nchoosek lists the same subsets, one per row.
for nk = [6 3; 10 4; 12 6; 20 2; 9 9]'
  assert(isequal(listSubsets(nk(1), nk(2)), nchoosek(0:nk(1)-1, nk(2))'));
end
% With no output requested the result still reaches ans.
listSubsets(3, 2);
assert(isequal(ans, [0 0 1; 1 2 2]));

% Errors with their identifiers as Octave reports them: the argument counts
% Octave passes, the classes it makes, and values the gateway test does not
% try (its table has the other refusals, with the same inputs).
id = @(reason) ['MATLAB:listSubsets:' reason];
expect_error(@() listSubsets(4, 2, 1), 'Two input arguments required.', id('invalidNumInputs'));
expect_error(@() listSubsets(4), 'Two input arguments required.', id('invalidNumInputs'));
try
  [a, b, c] = listSubsets(4, 2);
  error('three outputs were accepted');
catch err
  assert(strcmp(err.identifier, id('maxlhs')), err.message);
  assert(strcmp(err.message, 'listSubsets: Too many output arguments.'), err.message);
end
expect_error(@() listSubsets(int32(4), 2), 'Input argument must be of type double.', id('inputNotDouble'));
expect_error(@() listSubsets(4, single(2)), 'Input argument must be of type double.', id('inputNotDouble'));
expect_error(@() listSubsets([4 4], true), 'Input argument must be of type double.', id('inputNotDouble'));
expect_error(@() listSubsets(3, 0.5), 'Second argument must be a positive integer.', id('inputNotDouble'));
expect_error(@() listSubsets(5, -2), 'Second argument must be a positive integer.', id('inputNotDouble'));
expect_error(@() listSubsets(Inf, 2), 'Input arguments must be smaller than 2^32.', id('inputTooLarge'));

% The overflow of choose ends the call with its text; the session goes on.
expect_error(@() listSubsets(68, 68), 'overflow in choose');
expect_error(@() listSubsets(68, 31), 'overflow in choose');
assert(isequal(listSubsets(4, 2), C));

% A count that fits in 64 bits while the output does not fit Octave's sizes.
expect_error(@() listSubsets(4e6, 3), 'Output is too large to create.', id('outputTooLarge'));
% Its element count (about 2^62) fits Octave's sizes, its bytes do not.
expect_error(@() listSubsets(2^31, 2), 'Output is too large to create.', id('outputTooLarge'));
% An output Octave cannot allocate is Octave's own error.
failed = false;
try
  listSubsets(2^20, 3);
catch
  failed = true;
end
assert(failed);
assert(isequal(listSubsets(3, 3), [0; 1; 2]));

% A complex n or k counts by its real part, a sparse one by its value.
assert(isequal(listSubsets(4 + 2i, sparse(2)), listSubsets(4, 2)));
expect_error(@() listSubsets(5, sparse(0)), 'Second argument must be a positive integer.', id('inputNotDouble'));
