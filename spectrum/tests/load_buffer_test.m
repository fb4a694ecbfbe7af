% An eigen plug-in loaded where its library cannot map its first buffer (a
% session whose address space is limited to what it uses plus 40 MB, the
% library's buffer being about 130 MB): every call is refused with the
% message that says so and names the mend, the same again on the next call,
% and after the limit is lifted, `clear <name>` and the next call load the
% plug-in again and return the right result. Each plug-in in a fresh session.
names = {'fullSpectrum', 'selectSpectrum', 'blockSpectrum'};
[dir, octave, cleanup] = plugins_for_child(names);  %#ok<ASGLU> (the copies live while it does)
[status, ~] = system('command -v prlimit >/dev/null');
assert(status == 0, 'prlimit (util-linux) is needed to limit the session');
prefixes = struct('fullSpectrum', 'spectrumOf', 'selectSpectrum', 'windowSpectrum', 'blockSpectrum', 'spectrumOf');
% Each call's result against eig: its largest error.
calls = struct( ...
  'fullSpectrum', '[V, D] = fullSpectrum(A); r = max(abs(diag(D) - eig(A)));', ...
  'selectSpectrum', '[Z, W, m] = selectSpectrum(A, 1, 3, struct(''range'', 3, ''abstol'', 0)); r = max(abs(W - eig(A))) + abs(m - 3);', ...
  'blockSpectrum', '[X, w] = blockSpectrum([A A], [3 3]); r = max(abs(w - [eig(A); eig(A)]));');
for k = 1:numel(names)
  name = names{k};
  expected = sprintf(['%s: there was no memory for the library''s buffer when %s was loaded; ' ...
                      'make more memory available, then clear %s to load it again.'], prefixes.(name), name, name);
  code = [ ...
    'addpath(''' dir '''); A = [2 1 0; 1 2 1; 0 1 2];' ...
    '[~, soft] = system(sprintf(''prlimit --pid %d --as --raw --noheadings --output SOFT'', getpid()));' ...
    'vm = sscanf(fileread(''/proc/self/statm''), ''%d'', 1) * 4096;' ...
    'system(sprintf(''prlimit --pid %d --as=%d:'', getpid(), vm + 40 * 2^20));' ...
    'for attempt = 1:2, try, ' calls.(name) ' printf(''call %d returned\n'', attempt);' ...
    '  catch err, printf(''call %d refused|%s|%s\n'', attempt, err.identifier, err.message); end; end;' ...
    'system(sprintf(''prlimit --pid %d --as=%s:'', getpid(), strtrim(soft)));' ...
    'clear ' name ';' ...
    calls.(name) ' printf(''after clear|%g\n'', r); printf(''exiting\n'');'];
  script = [tempname() '.m'];
  fid = fopen(script, 'w'); fputs(fid, code); fclose(fid);
  quiet = tempname();   % an empty folder: a script in the current one would shadow a function
  mkdir(quiet);
  [status, out] = system(sprintf('cd "%s" && timeout -s KILL 120 "%s" --norc --quiet --no-history --no-window-system "%s" 2>&1', ...
                                 quiet, octave, script));
  rmdir(quiet);
  delete(script);
  printf('%s:\n%s', name, out);
  assert(status ~= 137, '%s: the child did not finish within 120 s:\n%s', name, out);
  assert(status == 0 && ~isempty(strfind(out, 'exiting')), '%s: the child failed (status %d):\n%s', name, status, out);
  for attempt = 1:2
    line = regexp(out, sprintf('(?m)^call %d (.*)$', attempt), 'tokens', 'once', 'dotexceptnewline');
    assert(~isempty(line), '%s: no outcome of call %d:\n%s', name, attempt, out);
    % Octave puts the function's name before a plug-in's message.
    assert(strcmp(line{1}, ['refused|MATLAB:' name ':outOfMemory|' name ': ' expected]), ...
           '%s: call %d under the limit: %s\nexpected: refused|MATLAB:%s:outOfMemory|%s', name, attempt, line{1}, name, expected);
  end
  r = regexp(out, '(?m)^after clear\|(.*)$', 'tokens', 'once', 'dotexceptnewline');
  assert(~isempty(r) && str2double(r{1}) < 1e-12, '%s: after clear with the limit lifted:\n%s', name, out);
end
