% The survival battery: every plug-in called in this one octave-cli with
% hundreds of odd but plausible argument lists (huge counts and orders, NaN
% and Inf, wrong classes and counts, empty, sparse, cells, records). The
% session must live through all of them: each call returns or raises an
% error with a message of its own (not the host's type or allocation error,
% which would mean a check is missing), and none takes more than a few
% seconds. A crash ends octave-cli before the last line, which fails the test
% (tests/survival/run-octave).
1;

function r = lcg(state)
  % Next state of a 31-bit linear congruential generator: the same lists on
  % every run.
  r = mod(1103515245 * state + 12345, 2^31);
end

% ---- the values the argument lists are drawn from
odd = {[], 0, 1, 2, 2.9, -1, -0.5, NaN, Inf, -Inf, 2^31, 2^32 - 1, 2^32, 2^53, 2^63, 2^64, ...
       1e308, realmax, realmin / 4, eps, 'abc', '', {1}, {}, struct('a', 1), struct([]), true, ...
       int32(3), uint8(200), int64(-5), single(2.5), complex(1, 2), [1 2 3], [1; 2; 3], ...
       zeros(0, 3), zeros(3, 0), ones(3), magic(4), [NaN 1; 1 2], [Inf 0; 0 1], nan(5), ...
       [1e308 0; 0 1e308], ones(2, 2, 2), sparse(3, 3), speye(4), sparse([0 1; 0 0]), ...
       sparse([1 2 3], [2 3 1], [1 NaN Inf], 3, 3), sparse(1e11, 1), logical(speye(3)), ...
       complex(speye(2)), @sin, struct('range', 2, 'abstol', 0), ...
       struct('range', 3, 'abstol', Inf), struct('range', 1, 'abstol', NaN), ...
       struct('range', 3, 'abstol', 0)};

names = {'flowPartition', 'listSubsets', 'listMultisets', 'groupIsoFit', 'fullSpectrum', ...
         'selectSpectrum', 'blockSpectrum', 'matrixMagnitude', 'commonFactors'};

% ---- curated cases: the sizes that follow from numbers, and non-finite input
calls = {
  'listSubsets', {2^31, 1}; 'listMultisets', {2^31, 1}; 'listSubsets', {2^32 - 1, 2};
  'listMultisets', {2^16, 2}; 'listSubsets', {60, 30}; 'listMultisets', {2^31, 2^31};
  'listSubsets', {68, 68}; 'listSubsets', {2^32, 1}; 'listMultisets', {0, 2^31};
  'listSubsets', {-1, 1}; 'listSubsets', {NaN, NaN}; 'listMultisets', {Inf, 1};
  'groupIsoFit', {sparse(1e11, 1)}; 'groupIsoFit', {sparse(1e11, 1), ones(1, 1)};
  'groupIsoFit', {sparse(2^40, 1), ones(2^40 > 0, 1), [0; 2^40]}; 'groupIsoFit', {[1; NaN; Inf], [Inf; 1; NaN]};
  'fullSpectrum', {nan(100)}; 'fullSpectrum', {[NaN 1; 1 2]}; 'fullSpectrum', {[1 Inf; Inf 1], 0};
  'fullSpectrum', {[1e308 1e308; 1e308 1e308]}; 'fullSpectrum', {realmax * eye(3)};
  'fullSpectrum', {realmin / 8 * eye(3)};
  'selectSpectrum', {nan(300), 1, 2, struct('range', 1, 'abstol', 0)};
  'selectSpectrum', {eye(3), 1, 2, struct('range', 3, 'abstol', Inf)};
  'selectSpectrum', {eye(3), -Inf, Inf, struct('range', 2, 'abstol', 0)};
  'selectSpectrum', {eye(3), 1, 2^40, struct('range', 3, 'abstol', 0)};
  'selectSpectrum', {1e308 * eye(4), 1, 4, struct('range', 3, 'abstol', 0)};
  'blockSpectrum', {1, 2^40}; 'blockSpectrum', {zeros(1, 0), 2^31}; 'blockSpectrum', {ones(1, 4), [2 -1]};
  'blockSpectrum', {[NaN 1 1 1], 2}; 'blockSpectrum', {[1 2 3 4 5], [1 2]}; 'blockSpectrum', {1, NaN};
  'blockSpectrum', {ones(3), 3, [1 0]}; 'blockSpectrum', {ones(2), [1 1 1 1]};
  'flowPartition', {sparse([0 1; 0 0]), {1}, 2}; 'flowPartition', {sparse([0 1; 0 0]), 1, struct('a', 2)};
  'flowPartition', {sparse([0 Inf; 0 0]), 1, 2}; 'flowPartition', {sparse(3, 3), 2^40, 1};
  'flowPartition', {sparse(1e6, 1e6), 1, 1e6}; 'flowPartition', {speye(3), 'a', 3};
  'matrixMagnitude', {sparse(1e11, 1)}; 'matrixMagnitude', {nan(3)};
  'commonFactors', {sparse(1, 1e7)}; 'commonFactors', {sparse([2^31 -2^31 NaN Inf])};
};
% Each with the outputs its function usually gives.
usual = struct('flowPartition', 2, 'listSubsets', 1, 'listMultisets', 1, 'groupIsoFit', 2, ...
               'fullSpectrum', 2, 'selectSpectrum', 3, 'blockSpectrum', 2, 'matrixMagnitude', 1, ...
               'commonFactors', 1);
nout = cellfun(@(name) usual.(name), calls(:, 1))';

% ---- drawn cases: every plug-in with 0 to 4 arguments from the pool
state = 20260101;
for rep = 1:45
  for f = 1:numel(names)
    state = lcg(state);
    count = mod(state, 5);
    args = cell(1, count);
    for a = 1:count
      state = lcg(state);
      args{a} = odd{1 + mod(state, numel(odd))};
    end
    state = lcg(state);
    calls(end + 1, :) = {names{f}, args};
    nout(end + 1) = mod(state, 4);
  end
end

% ---- run them all
limit = 5;  % seconds
failures = {};
returned = 0;
refused = 0;
slowest = 0;
for c = 1:rows(calls)
  name = calls{c, 1};
  args = calls{c, 2};
  out = cell(1, nout(c));
  started = tic;
  try
    [out{:}] = feval(name, args{:});
    returned = returned + 1;
  catch err
    refused = refused + 1;
    if isempty(err.message)
      failures{end + 1} = sprintf('call %d, %s: an error without a message', c, name);
    elseif ~isempty(regexp(err.message, ['out of memory or dimension too large|wrong type argument|' ...
                                         'failed to allocate|std::bad_alloc|memory exhausted'], 'once'))
      failures{end + 1} = sprintf('call %d, %s: the host''s error "%s"', c, name, err.message);
    end
  end
  took = toc(started);
  slowest = max(slowest, took);
  if took > limit
    failures{end + 1} = sprintf('call %d, %s: took %.1f s', c, name, took);
  end
  clear out;
end

% The session still works.
assert(isequal(listSubsets(4, 2), [0 0 0 1 1 2; 1 2 3 2 3 3]));
[V, D] = fullSpectrum([2 1; 1 2]);
assert(abs(full(diag(D))' - [1 3]) < 1e-12);

printf('%d calls: %d returned, %d refused with a message; slowest %.2f s\n', ...
       rows(calls), returned, refused, slowest);
if ~isempty(failures)
  printf('%s\n', failures{:});
  error('battery:failed', '%d of %d calls failed', numel(failures), rows(calls));
end
