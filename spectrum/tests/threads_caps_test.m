% fullSpectrum and selectSpectrum at orders 400, 1000 and 2000 under every
% OPENBLAS_NUM_THREADS from 1 to the processors (the plug-ins read it at
% each call), in a child octave-cli, and at order 2000 again with the
% process limit a few tasks above what the user runs (`ulimit -u`, as
% nobody when root, whom the limit binds): every call returns, with no more
% threads than the cap, eigenvalues within 1e-12 n of the one-thread call's
% and residuals of a sample of vectors below 1e-12 n. The library's regions
% must get the members it was told of whatever the cap: a region short of
% one waits for ever, and the child is then killed at 120 s.

[dir, octave, cleanup] = plugins_for_child({'fullSpectrum', 'selectSpectrum'});  %#ok<ASGLU>
[procLimit, limitedUser] = process_limit();
cores = nproc();

% Prints "cap K" before the calls under cap K, "name order cap seconds
% error" per call and "exiting" at its end.
% Octave's own BLAS, used by the checks, runs on one thread.
child = @(orders) [ ...
  'addpath(''' dir '''); rand(''seed'', 7);' ...
  'for n = ' mat2str(orders) ',' ...
  '  U = triu(rand(n) - 0.5); S = U + triu(U, 1)''; nS = norm(S, ''fro''); c = randperm(n, 20); ref = [];' ...
  '  for cap = 1:' num2str(cores) ',' ...
  '    setenv(''OPENBLAS_NUM_THREADS'', num2str(cap)); printf(''cap %d\n'', cap); fflush(stdout);' ...
  '    t = tic; [V, D] = fullSpectrum(S); s = toc(t); d = diag(D); if isempty(ref), ref = d; end;' ...
  '    r = max([norm(S * V(:, c) - V(:, c) * D(c, c), ''fro''), norm(V(:, c)'' * V(:, c) - eye(20), ''fro'') * nS, max(abs(d - ref))]) / nS / n;' ...
  '    printf(''fullSpectrum %d %d %.3f %.3g\n'', n, cap, s, r);' ...
  '    t = tic; [Z, W, m] = selectSpectrum(S, n - 29, n, struct(''range'', 3, ''abstol'', 0)); s = toc(t);' ...
  '    r = max(norm(S * Z(:, 1:m) - Z(:, 1:m) * diag(W(1:m)), ''fro''), max(abs(W(1:m) - ref(n - 29:n)))) / nS / n;' ...
  '    printf(''selectSpectrum %d %d %.3f %.3g\n'', n, cap, s, r + (m ~= 30));' ...
  '  end;' ...
  'end; printf(''exiting\n'');'];

% setting, orders, the child's user
limits = {'true', [400 1000 2000], ''; procLimit, 2000, limitedUser};
for k = 1:rows(limits)
  [out, wall] = run_child(octave, child(limits{k, 2}), limits{k, 1}, 'env', 'export MEXTOOLBOX_LAPACK_TRACE=1', ...
                          'user', limits{k, 3});
  calls = regexp(out, '(\w+Spectrum) (\d+) (\d+) ([\d.]+) (\S+)', 'tokens');
  expected = 2 * numel(limits{k, 2}) * cores;
  assert(numel(calls) == expected, 'under "%s" %d calls of %d reported:\n%s', ...
         limits{k, 1}, numel(calls), expected, out);
  for c = 1:numel(calls)
    assert(str2double(calls{c}{5}) < 1e-12, 'under "%s" %s at n = %s with cap %s: error %s', ...
           limits{k, 1}, calls{c}{1:3}, calls{c}{5});
  end
  % Each call's trace line comes after the cap it runs under.
  cap = NaN;
  traced = 0;
  for l = strsplit(out, "\n")
    tok = regexp(l{1}, '^cap (\d+)', 'tokens', 'once');
    if ~isempty(tok), cap = str2double(tok{1}); end
    ran = str2double(regexp(l{1}, 'lapack threads: \d+ asked, (\d+) run', 'tokens', 'once'));
    assert(isempty(ran) || ran <= cap, 'under "%s" a call with cap %d ran %d threads:\n%s', ...
           limits{k, 1}, cap, ran, out);
    traced = traced + ~isempty(ran);
  end
  assert(traced == numel(calls), 'under "%s" %d trace lines for %d calls:\n%s', limits{k, 1}, traced, numel(calls), out);
  printf('%s: %d calls in %.1f s, slowest %.2f s\n', limits{k, 1}, numel(calls), wall, ...
         max(cellfun(@(x) str2double(x{4}), calls)));
end
