## same_bits(mode, file[, other])
##
## Whether two builds of fullSpectrum and selectSpectrum give the same bits on
## the same calls, for a change that must leave every result as it was:
##
##   octave-cli --eval "addpath('<old build>/octave'); same_bits('save', '/tmp/old.bin')"
##   octave-cli --eval "addpath('<new build>/octave'); same_bits('save', '/tmp/new.bin')"
##   octave-cli --eval "same_bits('compare', '/tmp/old.bin', '/tmp/new.bin')"
##
## (scripts/spectrum-same-bits runs the three). Each build runs in a process of
## its own: both define the same function names. Every output of every call is
## kept, the columns and entries that carry no result included, and compared
## as 64-bit patterns (NaN and signed zeros too). The cases: orders 1 to 4000;
## random matrices with a lower triangle that must not count, a diagonal one,
## one with a zero and repeated eigenvalues; every selection (all, by value
## with none found, by index, by value); fullSpectrum with and without
## vectors, with one output and with two. Ends in an error naming each case
## that differs.
function same_bits(mode, file, other)
  if strcmp(mode, 'save')
    results = run_cases();
    save('-binary', file, 'results');
    printf('same_bits: %d calls saved to %s\n', numel(results), file);
  elseif strcmp(mode, 'compare')
    a = load(file); b = load(other);
    a = a.results; b = b.results;
    if numel(a) != numel(b)
      error('same_bits: %d calls against %d', numel(a), numel(b));
    end
    bad = {};
    for k = 1:numel(a)
      if !strcmp(a{k}.name, b{k}.name)
        error('same_bits: call %d is %s in one file and %s in the other', k, a{k}.name, b{k}.name);
      end
      if numel(a{k}.out) != numel(b{k}.out)
        bad{end + 1} = a{k}.name;
        continue;
      end
      for j = 1:numel(a{k}.out)
        if !same(a{k}.out{j}, b{k}.out{j})
          bad{end + 1} = sprintf('%s, output %d', a{k}.name, j);
        end
      end
    end
    if !isempty(bad)
      error('same_bits: %d outputs differ:\n  %s', numel(bad), strjoin(bad, "\n  "));
    end
    printf('same_bits: all %d calls give the same bits\n', numel(a));
  else
    error('same_bits: mode is save or compare');
  end
end

function r = same(x, y)
  r = isequal(size(x), size(y)) && issparse(x) == issparse(y);
  if r && issparse(x)
    [i1, j1, v1] = find(x); [i2, j2, v2] = find(y);
    r = isequal(i1, i2) && isequal(j1, j2) && isequal(typecast(v1(:), 'uint64'), typecast(v2(:), 'uint64'))...
        && nnz(x) == nnz(y);
  elseif r
    r = isequal(typecast(full(x(:)), 'uint64'), typecast(full(y(:)), 'uint64'));
  end
end

function results = run_cases()
  results = {};
  rand('seed', 36);
  mats = {};
  for n = [1 2 5 50 200 1000 2000 4000]
    A = 2 * rand(n) - 1;  # the lower triangle differs from the upper one and must not count
    mats{end + 1} = {sprintf('random n=%d', n), A};
  end
  mats{end + 1} = {'diagonal 1..300', diag(1:300)};
  Q = orth(rand(120));
  mats{end + 1} = {'zero and repeated eigenvalues', Q * diag([zeros(1, 10), ones(1, 50), 2:61]) * Q'};
  byindex = struct('range', 3, 'abstol', 0);
  byvalue = struct('range', 2, 'abstol', 0);
  everything = struct('range', 1, 'abstol', 0);
  for k = 1:numel(mats)
    name = mats{k}{1}; A = mats{k}{2}; n = rows(A);
    x = 0.01 * pi / 4 * 2 * sqrt(n / 3) + 1e-3;
    calls = {
      {'fullSpectrum V, D', @() two(@() fullSpectrum(A))}
      {'fullSpectrum values only', @() two(@() fullSpectrum(A, 0))}
      {'fullSpectrum one output', @() {fullSpectrum(A)}}
      {'selectSpectrum 10 smallest', @() three(@() selectSpectrum(A, 1, min(10, n), byindex))}
      {'selectSpectrum top tenth', @() three(@() selectSpectrum(A, n - floor(n / 10), n, byindex))}
      {'selectSpectrum about 1 % by value', @() three(@() selectSpectrum(A, -x, x, byvalue))}
      {'selectSpectrum none by value', @() three(@() selectSpectrum(A, 1e6, 2e6, byvalue))}
      {'selectSpectrum one output', @() {selectSpectrum(A, 1, min(10, n), byindex)}}
    };
    if n <= 1000
      calls{end + 1} = {'selectSpectrum all', @() three(@() selectSpectrum(A, 0, 0, everything))};
      calls{end + 1} = {'selectSpectrum all, abstol 1e-8', ...
                        @() three(@() selectSpectrum(A, 0, 0, struct('range', 1, 'abstol', 1e-8)))};
    end
    for c = 1:numel(calls)
      results{end + 1} = struct('name', [name ', ' calls{c}{1}], 'out', {calls{c}{2}()});
    end
  end
end

function out = two(f)
  [a, b] = f();
  out = {a, b};
end

function out = three(f)
  [a, b, c] = f();
  out = {a, b, c};
end
