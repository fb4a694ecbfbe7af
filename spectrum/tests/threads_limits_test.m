% The eigen plug-ins where memory and processes are limited, as on many
% cluster login nodes: a child octave-cli under `ulimit -v 2000000` (2 GB of
% address space) calls each plug-in at an order where it would use threads,
% then clears them by name and with `clear all` (both unload them; `clear
% mex` does not in Octave 7.3), and exits; every step must end within
% seconds (the child runs under `timeout`) and the results must be right.
% The same again with RLIMIT_NPROC low, so that hardly any thread can be
% started (as root the limit does not apply, so the child then runs as
% nobody through setpriv).

% As root the second child runs as nobody, who may not read a build folder
% below a private directory: the child loads copies from a readable folder.
names = {'fullSpectrum', 'selectSpectrum', 'blockSpectrum'};
[dir, octave, cleanup] = plugins_for_child(names);
child = [ ...
  'addpath(''' dir '''); rand(''seed'', 2); ok = true; n = 1500;' ...
  'U = triu(rand(n) - 0.5); S = U + triu(U, 1)''; e = eig(S); tol = 10 * n * eps * norm(S, ''fro'');' ...
  't = tic; [V, D] = fullSpectrum(S); ok = ok && max(abs(diag(D) - e)) < tol;' ...
  'printf(''fullSpectrum %.2f s\n'', toc(t));' ...
  't = tic; [Z, W, m] = selectSpectrum(S, n - 99, n, struct(''range'', 3, ''abstol'', 0));' ...
  'ok = ok && m == 100 && max(abs(W(1:m) - e(n - 99:n))) < tol;' ...
  'printf(''selectSpectrum %.2f s\n'', toc(t));' ...
  'B = repmat(S(1:30, 1:30), 1, 2000); t = tic; [X, w] = blockSpectrum(B, 30 * ones(1, 2000));' ...
  'ok = ok && max(abs(w - repmat(eig(S(1:30, 1:30)), 2000, 1))) < tol;' ...
  'printf(''blockSpectrum %.2f s\n'', toc(t));' ...
  't = tic; clear fullSpectrum selectSpectrum blockSpectrum; printf(''clear by name %.2f s\n'', toc(t));' ...
  'fullSpectrum([2 1; 1 2]); setenv(''CHILD_OK'', num2str(ok)); tic; clear all; printf(''clear all %.2f s\n'', toc);' ...
  'printf(''exiting\n''); exit(1 - str2double(getenv(''CHILD_OK'')));'];

[procLimit, limitedUser] = process_limit();
runs = {'ulimit -v 2000000', ['ulimit -v 2000000; ' procLimit]};
for r = 1:numel(runs)
  prefix = '';
  if r == 2, prefix = limitedUser; end
  % The shell sets the limits, then the child runs under them; the whole
  % run, the exit included, must be over within the timeout.
  [out, elapsed] = run_child(octave, child, runs{r}, 'user', prefix);
  printf('%s:\n%s(%.1f s in all)\n', runs{r}, out, elapsed);
  steps = regexp(out, '(\w[\w ]*) ([\d.]+) s', 'tokens');
  for k = 1:numel(steps)
    assert(str2double(steps{k}{2}) < 20, 'under "%s", %s took %s s', runs{r}, steps{k}{1}, steps{k}{2});
  end
  assert(elapsed < 90, 'under "%s" the child took %.1f s, its exit included', runs{r}, elapsed);
end
