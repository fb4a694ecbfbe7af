% The built-in test runner knows how many test blocks each help file holds
% (help_test_blocks reads the file itself) and fails when Octave's runner ran
% fewer. For every help file of the table: the file as it is holds no lines
% that no block runs; without any one of its %!test markers it still counts
% as many blocks, one of them the lines the lost marker left, named by
% their first line. And the runner itself, against fullSpectrum's plug-in
% beside a copy of its help without its last %!test marker, fails and says
% where the lines are, while the copy as it is passes.
here = fileparts(mfilename('fullpath'));
toolbox = fileparts(here);
addpath(toolbox, '-end');
names = buildToolbox('-list');
rmpath(toolbox);
assert(numel(names) > 0, 'no plug-in in the table');
tmp = tempname();
mkdir(tmp);
unwind_protect
  for k = 1:numel(names)
    file = fullfile(toolbox, [names{k} '.m']);
    [held, orphans] = help_test_blocks(file);
    assert(held > 0, '%s: no test blocks counted', file);
    assert(isempty(orphans), '%s: %s', file, strjoin(orphans, '; '));
    lines = strsplit(fileread(file), "\n");
    markers = find(strcmp(lines, '%!test'));
    assert(~isempty(markers), '%s: no %%!test marker', file);
    for m = markers
      copy = fullfile(tmp, [names{k} '.m']);
      fid = fopen(copy, 'w');
      fputs(fid, strjoin(lines([1:m - 1, m + 1:end]), "\n"));
      fclose(fid);
      [count, lost] = help_test_blocks(copy);
      assert(count == held, '%s without the %%!test marker of line %d: %d blocks counted, not %d', ...
             names{k}, m, count, held);
      assert(numel(lost) == 1 && strncmp(lost{1}, sprintf('lines %d-', m), numel(sprintf('lines %d-', m))), ...
             '%s without the %%!test marker of line %d: %s', names{k}, m, strjoin(lost, '; '));
    end
  end

  % The runner, in a child octave-cli, against a copy of the plug-in.
  plugin = file_in_loadpath('fullSpectrum.mex');
  assert(ischar(plugin), 'fullSpectrum.mex is not on the path');
  copyfile(plugin, tmp);
  lines = strsplit(fileread(fullfile(toolbox, 'fullSpectrum.m')), "\n");
  last = find(strcmp(lines, '%!test'), 1, 'last');
  octave = fullfile(OCTAVE_HOME, 'bin', 'octave-cli');
  if ~exist(octave, 'file'), octave = 'octave-cli'; end
  helpers = fullfile(fileparts(toolbox), 'tests', 'octave');
  for drop = [0 last]
    fid = fopen(fullfile(tmp, 'fullSpectrum.m'), 'w');
    fputs(fid, strjoin(lines(setdiff(1:numel(lines), drop)), "\n"));
    fclose(fid);
    [status, out] = system(sprintf(['cd "%s" && "%s" --norc --quiet --no-history --no-window-system ' ...
                                    '--eval "addpath(''%s''); addpath(''%s''); run_builtin_tests(''fullSpectrum'');" 2>&1'], ...
                                   tmp, octave, tmp, helpers));
    if drop == 0
      assert(status == 0 && ~isempty(strfind(out, 'PASS fullSpectrum')), 'the runner on the help as it is:\n%s', out);
    else
      assert(status == 1, 'the runner passed fullSpectrum''s help without its %%!test marker of line %d:\n%s', drop, out);
      want = sprintf('lines %d-', drop);
      assert(~isempty(strfind(out, 'the test runner ran')) && ~isempty(strfind(out, want)), ...
             'the runner failed without naming the lost block (%s...):\n%s', want, out);
    end
  end
unwind_protect_cleanup
  confirm_recursive_rmdir(false, 'local');
  rmdir(tmp, 's');
end_unwind_protect
