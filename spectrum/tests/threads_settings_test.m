% The eigen plug-ins under the settings users and sites make: the OpenMP
% and OpenBLAS variables (which the plug-ins' own team either honours, as
% OPENBLAS_NUM_THREADS and OMP_NUM_THREADS bound the count, or leaves aside)
% and the shell's limits on stacks, data, address space and processes. Each
% setting runs in a child octave-cli with the count forced, so that the team
% and the library's buffers are asked for whatever the machine's load: every
% call returns within a few times its time in a child without the setting,
% with residuals below 1e-12 n, and the child exits at once. Under
% OMP_ADAPTIVE (the library then opens each region with its own count) a
% hundred calls in a row must all be right. In the rows that leave the
% count to the rule, no call may run more threads than the child's own
% processors: OMP_PROC_BIND makes the host's OpenMP runtime (Octave loads
% libgomp) bind the session's thread to its first place, one core, and
% a team of several threads there crawls.

% The process limit binds users other than root: as root that child runs as
% nobody, who loads copies of the plug-ins from a folder it can read.
[dir, octave, cleanup] = plugins_for_child({'fullSpectrum', 'selectSpectrum', 'blockSpectrum'});
[procLimit, limitedUser] = process_limit();

cores = nproc();
many = 4;                 % the count forced in every row
large = min(8, max(4, cores));   % the rows of large teams

% The child: fullSpectrum of order n, selectSpectrum's top hundred, blockSpectrum
% of 2000 blocks 30x30, each timed and checked by its residuals (Octave's
% own BLAS, which the checks use, runs on one thread: its threads would
% otherwise spin beside the plug-ins' after each check; the row's own
% OPENBLAS_NUM_THREADS is handed over in ROW_OPENBLAS_NUM_THREADS); then
% `repeat` more fullSpectrum calls of order 500 on four threads. Prints
% "calling name at seconds" (since it started) before each call, "name
% seconds error" after it, the worst error of the repeats, and "exiting"
% with the time since it started; each line at once, so that a child killed
% at the limit has told how far it got.
child = @(n, repeat) [ ...
  'start = tic; addpath(''' dir '''); unsetenv(''OPENBLAS_NUM_THREADS''); printf(''processors %d\n'', nproc());' ...
  'if ~isempty(getenv(''ROW_OPENBLAS_NUM_THREADS'')), setenv(''OPENBLAS_NUM_THREADS'', getenv(''ROW_OPENBLAS_NUM_THREADS'')); end;' ...
  'rand(''seed'', 5); n = ' num2str(n) ';' ...
  'U = triu(rand(n) - 0.5); S = U + triu(U, 1)''; nS = norm(S, ''fro'');' ...
  'printf(''calling fullSpectrum at %.3f\n'', toc(start)); fflush(stdout); t = tic; [V, D] = fullSpectrum(S); s = toc(t); d = diag(D);' ...
  'r = max(norm(S * V - V * D, ''fro''), norm(V'' * V - eye(n), ''fro'') * nS) / nS / n;' ...
  'printf(''fullSpectrum %.3f %.3g\n'', s, r); fflush(stdout);' ...
  'printf(''calling selectSpectrum at %.3f\n'', toc(start)); fflush(stdout); t = tic; [Z, W, m] = selectSpectrum(S, n - 99, n, struct(''range'', 3, ''abstol'', 0)); s = toc(t);' ...
  'r = max(norm(S * Z(:, 1:m) - Z(:, 1:m) * diag(W(1:m)), ''fro'') / nS, max(abs(W(1:m) - d(n - 99:n))) / nS) / n;' ...
  'printf(''selectSpectrum %.3f %.3g\n'', s, r + (m ~= 100)); fflush(stdout);' ...
  'B = repmat(S(1:30, 1:30), 1, 2000); printf(''calling blockSpectrum at %.3f\n'', toc(start)); fflush(stdout); t = tic; [X, w] = blockSpectrum(B, 30 * ones(1, 2000)); s = toc(t);' ...
  'printf(''blockSpectrum %.3f %.3g\n'', s, max(abs(w - repmat(eig(S(1:30, 1:30)), 2000, 1))) / nS / 30); fflush(stdout);' ...
  'worst = 0; S = S(1:500, 1:500); nS = norm(S, ''fro''); setenv(''MEXTOOLBOX_LAPACK_THREADS'', ''4'');' ...
  'printf(''calling repeated_calls at %.3f\n'', toc(start)); fflush(stdout);' ...
  'for k = 1:' num2str(repeat) ', [V, D] = fullSpectrum(S);' ...
  '  worst = max(worst, norm(S * V - V * D, ''fro'') / nS / 500); end;' ...
  'printf(''repeats %.3g\n'', worst); printf(''exiting %.3f\n'', toc(start));'];

% Runs one row; returns the call times and the whole child's wall time.
% `prefix` runs the child as another user ('' for this one); `base`, the
% times without the setting ([] for the reference rows), for the message of
% a child killed at the limit, which names the row, the call it was in and
% the times of the calls it finished.
function [times, line] = row(octave, setting, code, prefix, base)
  limit = 120;
  try
    [out, wall] = run_child(octave, code, setting, 'env', 'export OPENBLAS_NUM_THREADS=1 MEXTOOLBOX_LAPACK_TRACE=1', ...
                            'user', prefix, 'limit', limit);
  catch err
    if isempty(strfind(err.message, 'did not finish within')), rethrow(err); end
    finished = regexp(err.message, '(\w+Spectrum) ([\d.]+) \S+', 'tokens');
    finished = strjoin(cellfun(@(c) sprintf('%s %s s', c{:}), finished, 'UniformOutput', false), ', ');
    if isempty(finished), finished = 'none'; end
    calling = regexp(err.message, 'calling (\w+) at ([\d.]+)', 'tokens');
    if isempty(calling)
      where = 'before its first call';
    else
      where = sprintf('in %s, %.0f s after it began', calling{end}{1}, limit - str2double(calling{end}{2}));
    end
    reference = 'no reference yet';
    if ~isempty(base)
      reference = sprintf('without the setting: full %.2f, select %.2f, block %.2f s', base);
    end
    error('the row "%s" was killed at %d s %s; calls finished: %s (%s)\n%s', setting, limit, where, ...
          finished, reference, err.message);
  end
  ex = regexp(out, 'exiting ([\d.]+)', 'tokens', 'once');
  assert(~isempty(ex), 'under "%s" the child did not get to its exit:\n%s', setting, out);
  % Starting and ending octave-cli take a second or two; the rest is the child's.
  assert(wall < str2double(ex{1}) + 15, 'under "%s" the child took %.1f s to end after %s s of work', ...
         setting, wall, ex{1});
  times = zeros(1, 3);
  names = {'fullSpectrum', 'selectSpectrum', 'blockSpectrum'};
  for k = 1:3
    tok = regexp(out, [names{k} ' ([\d.]+) (\S+)'], 'tokens', 'once');
    assert(~isempty(tok), 'under "%s" no line for %s:\n%s', setting, names{k}, out);
    times(k) = str2double(tok{1});
    assert(str2double(tok{2}) < 1e-12, 'under "%s" %s: error %s', setting, names{k}, tok{2});
  end
  % With the count left to the rule, the team stays within the child's processors.
  if isempty(strfind(setting, 'MEXTOOLBOX_LAPACK_THREADS'))
    procs = str2double(regexp(out, 'processors (\d+)', 'tokens', 'once'));
    run = str2double([regexp(out, 'lapack threads: \d+ asked, (\d+) run', 'tokens'){:}, ...
                      regexp(out, 'lapack threads: (\d+) block workers', 'tokens'){:}]);
    assert(~isempty(run) && max(run) <= procs, ...
           'under "%s" a call ran %d threads on %d processors:\n%s', setting, max([run 0]), procs, out);
  end
  % A team that follows the load hands its count to the library when the
  % library asks (at the start of its calls): a call whose library never
  % asked kept its count whatever the load (OpenBLAS 0.3.34 stops asking for
  % good once a count is set as the user's own).
  asks = cellfun(@(c) str2double(c{1}), regexp(out, 'lapack threads: followed the load, \d+ to \d+ \((\d+) asks', 'tokens'));
  teams = numel(regexp(out, 'lapack threads: \d+ asked, ([2-9]|\d\d+) run', 'tokens'));
  assert(numel(asks) == teams && all(asks > 0), ...
         'under "%s" %d calls ran a team, %d followed the load, %d of them with the library asking for its count:\n%s', ...
         setting, teams, numel(asks), sum(asks > 0), out);
  rep = regexp(out, 'repeats (\S+)', 'tokens', 'once');
  assert(~isempty(rep) && str2double(rep{1}) < 1e-12, 'under "%s" the repeated calls: %s', setting, out);
  line = sprintf('%-52s full %.2f  select %.2f  block %.2f  (%.1f s in all)', setting, times, wall);
end

forced = @(k) sprintf('export MEXTOOLBOX_LAPACK_THREADS=%d', k);
settings = thread_settings_rows(many, large, procLimit, limitedUser);
% The reference: the first row, run twice (the faster counts).
[ref, line] = row(octave, settings{1, 1}, child(settings{1, 2}, settings{1, 3}), settings{1, 4}, []);
[ref2, ~] = row(octave, settings{1, 1}, child(settings{1, 2}, settings{1, 3}), settings{1, 4}, []);
ref = min(ref, ref2);
printf('%s\n', line);
[ref1500, line] = row(octave, forced(large), child(1500, 0), '', []);
printf('%s\n', line);
% A row slower than five times the reference runs once more (the machine
% is shared: a burst of other work can stall a team); results are never
% given a second chance.
for r = 2:rows(settings)
  base = ref;
  if settings{r, 2} == 1500, base = ref1500; end
  for attempt = 1:2
    [times, line] = row(octave, settings{r, 1}, child(settings{r, 2}, settings{r, 3}), settings{r, 4}, base);
    printf('%s\n', line);
    if all(times <= 5 * base + 1), break; end
  end
  assert(all(times <= 5 * base + 1), 'under "%s" a call took %s s against %s s without the setting', ...
         settings{r, 1}, mat2str(times, 3), mat2str(base, 3));
end
