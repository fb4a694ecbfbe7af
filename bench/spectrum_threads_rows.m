function spectrum_threads_rows(reps, part)
% spectrum_threads_rows(reps, part): the calls of the thread tests'
% rows, each timed as the row sets it and again on one thread, `reps`
% times each, the two alternating (which goes first changes each time), in
% child octave-cli processes as the tests start them; prints, per row and
% call, the median of each and their ratio. Run it under the load to
% measure (scripts/bursty-load -c CORES -- taskset -c CORES octave-cli ...).
%
%   part 'settings'  the rows of spectrum/tests/threads_settings_test.m:
%                    fullSpectrum of the row's order, selectSpectrum's top
%                    hundred, blockSpectrum of 2000 blocks 30x30, and the
%                    row's repeated fullSpectrum calls of order 500 on 4
%                    threads (their sum); one thread: the same setting with
%                    MEXTOOLBOX_LAPACK_THREADS=1 after it (repeats too)
%   part 'caps'      the calls of spectrum/tests/threads_caps_test.m:
%                    fullSpectrum and selectSpectrum (top 30) at orders 400,
%                    1000 and 2000 under every OPENBLAS_NUM_THREADS from 1 to
%                    the processors, and at 2000 under the process limit;
%                    one thread: the same call's cap 1
%
%   octave-cli --eval "addpath('build/octave'); addpath('tests/octave'); addpath('bench'); spectrum_threads_rows(5, 'settings')"
%
% The rows are those of the tests as written when this was; a row added
% there is not timed here until it is added below.
if nargin < 1, reps = 5; end
if nargin < 2, part = 'settings'; end
switch part
  case 'settings', settings_rows(reps);
  case 'caps', caps_rows(reps);
  otherwise, error('spectrum_threads_rows: part is settings or caps, not %s', part);
end
end

function settings_rows(reps)
[dir, octave, cleanup] = plugins_for_child({'fullSpectrum', 'selectSpectrum', 'blockSpectrum'});  %#ok<ASGLU>
[procLimit, limitedUser] = process_limit();
cores = nproc();
many = 4;
large = min(8, max(4, cores));
% The thread tests' rows (tests/octave/thread_settings_rows.m), then a
% large team forced alone.
table = [thread_settings_rows(many, large, procLimit, limitedUser);
         {sprintf('export MEXTOOLBOX_LAPACK_THREADS=%d', large), 1500, 0, ''}];
% The child of the test, timing only; the repeats run on REPEAT_THREADS.
child = @(n, repeat) [ ...
  'start = tic; addpath(''' dir '''); unsetenv(''OPENBLAS_NUM_THREADS'');' ...
  'if ~isempty(getenv(''ROW_OPENBLAS_NUM_THREADS'')), setenv(''OPENBLAS_NUM_THREADS'', getenv(''ROW_OPENBLAS_NUM_THREADS'')); end;' ...
  'rand(''seed'', 5); n = ' num2str(n) ';' ...
  'U = triu(rand(n) - 0.5); S = U + triu(U, 1)'';' ...
  't = tic; [V, D] = fullSpectrum(S); printf(''fullSpectrum %.4f\n'', toc(t));' ...
  't = tic; [Z, W, m] = selectSpectrum(S, n - 99, n, struct(''range'', 3, ''abstol'', 0)); printf(''selectSpectrum %.4f\n'', toc(t));' ...
  'B = repmat(S(1:30, 1:30), 1, 2000); t = tic; [X, w] = blockSpectrum(B, 30 * ones(1, 2000)); printf(''blockSpectrum %.4f\n'', toc(t));' ...
  'S = S(1:500, 1:500); setenv(''MEXTOOLBOX_LAPACK_THREADS'', getenv(''REPEAT_THREADS''));' ...
  't = tic; for k = 1:' num2str(repeat) ', [V, D] = fullSpectrum(S); end; printf(''repeats %.4f\n'', toc(t));' ...
  'printf(''exiting %.3f\n'', toc(start));'];
names = {'fullSpectrum', 'selectSpectrum', 'blockSpectrum', 'repeats'};
nr = rows(table);
as_set = NaN(nr, 4, reps);
one = NaN(nr, 4, reps);
for r = 1:reps
  for k = 1:nr
    runs = {[table{k, 1} '; export REPEAT_THREADS=4'], [table{k, 1} '; export REPEAT_THREADS=1; export MEXTOOLBOX_LAPACK_THREADS=1']};
    order = [1 2];
    if mod(r + k, 2) == 0, order = [2 1]; end
    for o = order
      out = run_child(octave, child(table{k, 2}, table{k, 3}), runs{o}, 'env', 'export OPENBLAS_NUM_THREADS=1', ...
                      'user', table{k, 4}, 'limit', 600);
      t = cellfun(@(nm) str2double(regexp(out, [nm ' ([\d.]+)'], 'tokens', 'once'){1}), names);
      if o == 1, as_set(k, :, r) = t; else, one(k, :, r) = t; end
    end
  end
  printf('round %d of %d done\n', r, reps); fflush(stdout);
end
ms = median(as_set, 3);
m1 = median(one, 3);
printf('\n| row (order) | full as set / one thread | select | block | repeats | worst ratio |\n|---|---|---|---|---|---|\n');
for k = 1:nr
  ratio = ms(k, :) ./ m1(k, :);
  if table{k, 3} == 0, ratio(4) = NaN; end
  cells = arrayfun(@(c) sprintf('%.2f / %.2f s (%.2f)', ms(k, c), m1(k, c), ratio(c)), 1:3, 'UniformOutput', false);
  if table{k, 3} > 0
    cells{4} = sprintf('%.1f / %.1f s (%.2f)', ms(k, 4), m1(k, 4), ratio(4));
  else
    cells{4} = '';
  end
  printf('| `%s` (%d) | %s | %s | %s | %s | %.2f |\n', strrep(table{k, 1}, procLimit, 'ulimit -u (tasks + 8)'), ...
         table{k, 2}, cells{:}, max(ratio));
end
end

function caps_rows(reps)
[dir, octave, cleanup] = plugins_for_child({'fullSpectrum', 'selectSpectrum'});  %#ok<ASGLU>
[procLimit, limitedUser] = process_limit();
cores = nproc();
child = @(orders) [ ...
  'addpath(''' dir '''); rand(''seed'', 7);' ...
  'for n = ' mat2str(orders) ',' ...
  '  U = triu(rand(n) - 0.5); S = U + triu(U, 1)'';' ...
  '  for cap = 1:' num2str(cores) ',' ...
  '    setenv(''OPENBLAS_NUM_THREADS'', num2str(cap));' ...
  '    t = tic; [V, D] = fullSpectrum(S); printf(''fullSpectrum %d %d %.4f\n'', n, cap, toc(t));' ...
  '    t = tic; [Z, W, m] = selectSpectrum(S, n - 29, n, struct(''range'', 3, ''abstol'', 0)); printf(''selectSpectrum %d %d %.4f\n'', n, cap, toc(t));' ...
  '  end;' ...
  'end; printf(''exiting\n'');'];
limits = {'true', [400 1000 2000], ''; procLimit, 2000, limitedUser};
for k = 1:rows(limits)
  orders = limits{k, 2};
  times = NaN(2, numel(orders), cores, reps);
  for r = 1:reps
    out = run_child(octave, child(orders), limits{k, 1}, 'user', limits{k, 3}, 'limit', 600);
    calls = regexp(out, '(\w+)Spectrum (\d+) (\d+) ([\d.]+)', 'tokens');
    for c = 1:numel(calls)
      s = 1 + strcmp(calls{c}{1}, 'select');
      times(s, find(orders == str2double(calls{c}{2})), str2double(calls{c}{3}), r) = str2double(calls{c}{4});
    end
  end
  m = median(times, 4);
  label = 'no limit';
  if k == 2, label = 'ulimit -u (tasks + 8)'; end
  printf('\n%s, median of %d: seconds at caps 1 .. %d (worst ratio to cap 1)\n', label, reps, cores);
  solvers = {'fullSpectrum', 'selectSpectrum'};
  for s = 1:2
    for i = 1:numel(orders)
      v = squeeze(m(s, i, :))';
      printf('| %s n=%d | %s | %.2f |\n', solvers{s}, orders(i), strjoin(arrayfun(@(x) sprintf('%.3f', x), v, ...
             'UniformOutput', false), ' | '), max(v / v(1)));
    end
  end
end
end
