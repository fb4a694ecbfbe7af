% The eigen plug-ins under an address-space limit set on a running session
% (as `prlimit --as` or a site's limit does), at headrooms from none to a few
% hundred MB above what the session uses: every call returns with the right
% result or is refused by the memory guard within seconds, never left in the
% library's endless retry of a buffer it cannot map. Each plug-in in a fresh
% session (its library maps its first buffer in that call) and after earlier
% calls, on one thread and on four (forced, so that the team and its buffers
% are asked for whatever the machine's load).

names = {'fullSpectrum', 'selectSpectrum', 'blockSpectrum'};
[dir, octave, cleanup] = plugins_for_child(names);  %#ok<ASGLU> (the copies live while it does)
[status, ~] = system('command -v prlimit >/dev/null');
assert(status == 0, 'prlimit (util-linux) is needed to limit the session');
headrooms = [0 40 100 200 400];   % MB above the session's address space
% The child: after an optional earlier call, limits its own address space
% to its size then plus the headroom (the soft limit only), calls `name`
% once and exits; it prints one line: name, headroom, outcome (returned, or
% the error's identifier; load-error where Octave could not even load the
% plug-in), seconds.
child = @(name, room, warm) [ ...
  'addpath(''' dir '''); rand(''seed'', 3); n = 300; U = triu(rand(n) - 0.5); S = U + triu(U, 1)'';' ...
  'tol = 1e-12 * n * norm(S, ''fro''); B = repmat(S(1:30, 1:30), 1, 200);' ...
  'call = @() ' name '_call(S, B);' ...
  'if ' num2str(warm) ', call(); end;' ...
  'vm = sscanf(fileread(''/proc/self/statm''), ''%d'', 1) * 4096;' ...
  'system(sprintf(''prlimit --pid %d --as=%d:'', getpid(), vm + ' num2str(room) ' * 2^20));' ...
  't = tic; outcome = ''returned'';' ...
  'try, r = call(); catch err, r = NaN; outcome = err.identifier;' ...
  '  if isempty(outcome) && ~isempty(strfind(err.message, ''failed to load'')), outcome = ''load-error''; end;' ...
  '  if isempty(outcome), outcome = [''"'' strrep(err.message, '' '', ''_'') ''"'']; end; end;' ...
  's = toc(t); if strcmp(outcome, ''returned'') && ~(r < tol), outcome = sprintf(''wrong(%g)'', r); end;' ...
  'printf(''%s %d %s %.2f\n'', ''' name ''', ' num2str(room) ', outcome, s); printf(''exiting\n'');'];
% Each call's error against the eigenvalues of eig (and, with vectors, the
% residual), as one number.
defs = [ '1;' ...
  'function r = fullSpectrum_call(S, B), [V, D] = fullSpectrum(S); d = diag(D);' ...
  '  r = max(norm(S * V - V * D, ''fro''), max(abs(d - eig(S)))); end;' ...
  'function r = selectSpectrum_call(S, B), n = rows(S); [Z, W, m] = selectSpectrum(S, n - 29, n, struct(''range'', 3, ''abstol'', 0));' ...
  '  e = eig(S); r = max(abs(W(1:m) - e(n - 29:n))) + abs(m - 30); end;' ...
  'function r = blockSpectrum_call(S, B), [X, w] = blockSpectrum(B, 30 * ones(1, 200));' ...
  '  r = max(abs(w - repmat(eig(S(1:30, 1:30)), 200, 1))); end;'];
guard = @(name) ['MATLAB:' name ':outOfMemory'];

envs = {'export OPENBLAS_NUM_THREADS=1', 'export MEXTOOLBOX_LAPACK_THREADS=4'};
for v = 1:numel(envs)
  for k = 1:numel(names)
    name = names{k};
    lines = {{}, {}};   % fresh, after a call
    for warm = 0:1
      for room = headrooms
        t0 = tic;
        out = run_child(octave, [defs child(name, room, warm)], envs{v}, 'script', true);
        line = strtrim(regexp(out, [name ' \d+ \S+ [\d.]+'], 'match', 'once'));
        f = strsplit(line, ' ');
        assert(numel(f) == 4, '%s: %s at %d MB: unreadable output:\n%s', envs{v}, name, room, out);
        assert(str2double(f{4}) < 20, '%s: %s at %d MB took %s s', envs{v}, name, room, f{4});
        assert(toc(t0) < 60, '%s: %s at %d MB: the session took %.1f s in all', envs{v}, name, room, toc(t0));
        ok = strcmp(f{3}, 'returned') || strcmp(f{3}, guard(name)) || (room == 0 && strcmp(f{3}, 'load-error'));
        assert(ok, '%s: %s at %d MB ended with %s', envs{v}, name, room, f{3});
        lines{warm + 1}{end + 1} = sprintf('%d MB %s', room, f{3});
      end
    end
    printf('%s, %s: fresh: %s | after a call: %s\n', envs{v}, name, strjoin(lines{1}, ', '), ...
           strjoin(lines{2}, ', '));
    % Where the library's first buffers (about 130 MB each) cannot fit, a
    % fresh plug-in's call is refused; with a few hundred MB to spare it
    % returns, as it does after an earlier call.
    assert(~isempty(strfind(lines{1}{2}, guard(name))), '%s: fresh %s: %s', envs{v}, name, lines{1}{2});
    assert(~isempty(strfind(lines{1}{end}, 'returned')), '%s: fresh %s: %s', envs{v}, name, lines{1}{end});
    assert(~isempty(strfind(lines{2}{end}, 'returned')), '%s: %s after a call: %s', envs{v}, name, lines{2}{end});
  end
end
