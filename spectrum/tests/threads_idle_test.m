% What the eigen plug-ins leave behind in a session: after calls at orders
% where they use threads, no thread of theirs is left running, the idle
% session uses no CPU, loading all three adds little address space (a
% library that starts a pool of one thread per core at load, each with its
% own buffer, adds about 1.9 GB per plug-in on a 15-core machine), and
% clearing them by name unloads them at once. (`clear mex` unloads nothing
% in Octave 7.3; host/tests/octave_unload_test.m says which forms do.)

statm = @() sscanf(fileread('/proc/self/statm'), '%d', 1) * 4096 / 2^20;   % MB
% The threads once those that have ended are gone from /proc (a joined
% thread's entry can outlive the join by a moment under load).
function n = threads_settled(expected)
  n = numel(glob('/proc/self/task/*'));
  for k = 1:200
    if n == expected, return; end
    pause(0.005);
    n = numel(glob('/proc/self/task/*'));
  end
end

function t = cpu_ticks()
  s = fileread('/proc/self/stat');
  f = strsplit(strtrim(s(find(s == ')', 1, 'last') + 2:end)), ' ');
  t = str2double(f{12}) + str2double(f{13});   % utime + stime (fields 14 and 15)
end

names = {'fullSpectrum', 'selectSpectrum', 'blockSpectrum'};
assert(all(cellfun(@(n) ischar(file_in_loadpath([n '.mex'])), names)), 'plug-ins not found on the path');
mapped = @() sum(cellfun(@(n) ~isempty(strfind(fileread('/proc/self/maps'), [filesep n '.mex'])), names));
assert(mapped() == 0, 'the plug-ins were loaded before the test');
vm0 = statm();
th0 = numel(glob('/proc/self/task/*'));

fullSpectrum([2 1; 1 2]);
selectSpectrum([2 1; 1 2], 0, 0, struct('range', 1, 'abstol', 0));
blockSpectrum([2 1 1 2], 2);
loaded = statm() - vm0;
printf('three plug-ins loaded: +%.0f MB of address space, %d threads (%d before)\n', loaded, threads_settled(th0), th0);
assert(loaded < 800, 'loading the three plug-ins added %.0f MB of address space', loaded);
assert(threads_settled(th0) == th0, 'threads after loading: %d, before: %d', threads_settled(th0), th0);

rand('seed', 1);
n = 1200; U = rand(n); S = U + U';
[V, D] = fullSpectrum(S);
[Z, W, m] = selectSpectrum(S, 1, n, struct('range', 3, 'abstol', 0));
[X, w] = blockSpectrum(repmat(S(1:20, 1:20), 1, 5000), 20 * ones(1, 5000));
printf('after calls at order %d: +%.0f MB, %d threads\n', n, statm() - vm0, threads_settled(th0));
assert(threads_settled(th0) == th0, 'threads left after the calls: %d, before: %d', threads_settled(th0), th0);

c0 = cpu_ticks(); t0 = tic; pause(2); wall = toc(t0);
used = (cpu_ticks() - c0) / 100;    % USER_HZ is 100 on Linux
printf('idle: %.2f s of CPU in %.2f s\n', used, wall);
assert(used < 0.2, 'the idle session used %.2f s of CPU in %.2f s', used, wall);
assert(mapped() == 3, 'the three plug-ins are not all mapped after their calls');
t0 = tic; clear fullSpectrum selectSpectrum blockSpectrum; took = toc(t0);
printf('clear fullSpectrum selectSpectrum blockSpectrum: %.3f s, %.0f MB of address space left above the start\n', ...
       took, statm() - vm0);
assert(mapped() == 0, 'the plug-ins are still mapped after clearing them by name');
assert(took < 2, 'unloading the plug-ins took %.2f s', took);
