% groupIsoFit as a user calls it in Octave: main cases, errors, and the
% inputs it refuses or handles beyond the plain contract.

% ---- fits and block lists
[x, blocks] = groupIsoFit([1; 2; 3; 4], [1; 1; 1; 1], [0; 2; 4]);
assert(x, [1.5; 1.5; 3.5; 3.5]);
assert(blocks, [1.5 2; 3.5 2]);
[x, blocks] = groupIsoFit([1; 2; 3; 4]);
assert(x, 2.5 * ones(4, 1));
assert(blocks, [2.5 4]);
[x, blocks] = groupIsoFit([2; 1]);
assert(x, [2; 1]);
assert(blocks, [2 1; 1 1]);
assert(groupIsoFit([1; 2], [3; 1]), [1.25; 1.25]);
assert(groupIsoFit([1; 2], [3 nan; 1 nan]), [1.25; 1.25]);   % only the first column of w
assert(groupIsoFit([1; 2; 3], [1; 1; 1], [0; 1.9; 3]), [1; 2.5; 2.5]);
x = groupIsoFit([1; 3; 2]);
assert(x, [2; 2; 2]);
[~, blocks] = groupIsoFit([1; nan; 2]);
assert(blocks, [1 1; nan 1; 2 1]);

% each operation of a merge rounded on its own
[x, blocks] = groupIsoFit([4.5; 7.5], [2.4; 2.1]);
assert(num2hex(blocks(1)), '4017999999999999');

% sparse b gives what the full b gives
b = [0; 4; 0; 0; 7; 1; 0; 3];
w = [1; 2; 1; 1; 3; 1; 1; 2];
I = [0; 3; 3; 6; 8];
[xs, bs] = groupIsoFit(sparse(b), w, I);
[xf, bf] = groupIsoFit(b, w, I);
assert(issparse(xs), false);
assert(xs, xf);
assert(bs, bf);

% no block at all
[x, blocks] = groupIsoFit(zeros(0, 1));
assert(size(x), [0 1]);
assert(size(blocks), [0 2]);
[x, blocks] = groupIsoFit([1; 2], [1; 1], 2);
assert(x, [0; 0]);
assert(size(blocks), [0 2]);
[x, blocks] = groupIsoFit([1; 2], [1; 1], [2; 2; 2]);
assert(x, [0; 0]);
assert(size(blocks), [0 2]);

% ---- errors where Octave has a part in them: the argument counts it passes
% and the classes it makes. The shape, size and boundary refusals are the
% gateway test's, with the same inputs.
expect_error(@() groupIsoFit(1, 1, 1, 1), 'isoFit requires at most 3 input argument.');
try
  [a, b, c] = groupIsoFit([1 2]);
  error('three outputs were accepted');
catch err
  assert(regexp(err.message, 'isoFit generates at most 2 output argument\.$') > 0, err.message);
end
expect_error(@() groupIsoFit(), 'isoFit requires at least 1 input argument.');
expect_error(@() groupIsoFit(single([1; 2])), 'isoFit: b should be of class double.');
expect_error(@() groupIsoFit(int32([1; 2])), 'isoFit: b should be of class double.');
expect_error(@() groupIsoFit(sparse([true; false])), 'isoFit: b should be of class double.');
expect_error(@() groupIsoFit([1; 2], uint8([1; 1])), 'isoFit: w should be of class double.');
expect_error(@() groupIsoFit([1; 2], [1; 1], int8([0; 2])), 'isoFit: I should be of class double.');

% the help text is in place
assert(~isempty(strfind(help('groupIsoFit'), 'non-increasing')));
