% commonFactors called from Octave as a user calls it.

g = commonFactors(sparse([12 0 0; 18 0 0; 0 0 7]));
assert(g, [6 1 7]);
assert(isa(g, 'double') && isreal(g) && ~issparse(g));

% one column each: fractions are truncated, values that truncate to 0 take
% no part, signs follow the remainder steps
cols = {[9 0 6], [0.5 -0.7], [2.9 4.2], [7.5 10.9], -6, [4 -6], [-4 -6], [6 -4]};
expected = [3 1 2 1 -6 -2 -2 2];
n = numel(cols);
i = []; j = []; v = [];
for c = 1:n
  i = [i, 1:numel(cols{c})];
  j = [j, c * ones(1, numel(cols{c}))];
  v = [v, cols{c}];
end
S = sparse(i, j, v, 3, n);
assert(commonFactors(S), expected);

% values without a 32-bit truncation: NaN takes no part, the rest saturate;
% -2147483648 with -1 in either order gives -1
assert(commonFactors(sparse([NaN; 10; 15])), 5);
assert(commonFactors(sparse([Inf; 0])), 2147483647);
assert(commonFactors(sparse([-1e10; 0])), -2147483648);
assert(commonFactors(sparse([-1; -2147483648])), -1);
assert(commonFactors(sparse([-2147483648; -1])), -1);

% shapes
assert(isequal(size(commonFactors(sparse(3, 0))), [1 0]));
assert(isa(commonFactors(sparse(3, 0)), 'double'));
assert(commonFactors(sparse(2, 3)), [1 1 1]);
commonFactors(sparse([4; 6]));
assert(ans, 2);
% a second output passes the checks but is never filled: the host, not the
% plug-in, reports it
try
  [a, b] = commonFactors(sparse([4; 6]));
catch err
  assert(isempty(strfind(err.identifier, 'factorScan')), err.identifier);
end

% errors, in the order they are checked
expect_error(@() commonFactors(), 'One input argument required.', 'MATLAB:factorScan:invalidNumInputs');
expect_error(@() commonFactors(sparse(1), 2), 'One input argument required.', 'MATLAB:factorScan:invalidNumInputs');
try
  [a, b, c] = commonFactors(sparse(1));
  error('three outputs were accepted');
catch err
  assert(strcmp(err.identifier, 'MATLAB:factorScan:maxlhs'), err.identifier);
end
expect_error(@() commonFactors(sparse(true(2))), 'Input argument must be of type double.', 'MATLAB:factorScan:inputNotDouble');
expect_error(@() commonFactors(int32([1 2])), 'Input argument must be of type double.', 'MATLAB:factorScan:inputNotDouble');
expect_error(@() commonFactors([12 18]), 'Input argument must be of format sparse.', 'MATLAB:factorScan:inputNotSparse');
expect_error(@() commonFactors(sparse([12 1+2i])), 'Input argument must be real.', 'MATLAB:factorScan:inputNotReal');

% the session goes on after an error
assert(commonFactors(sparse([12; 18])), 6);
