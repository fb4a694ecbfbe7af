function run_builtin_tests(name)
  % Runs the test blocks of a function's help file (test NAME) against the
  % plug-in beside it; any failed or skipped block, none at all, or another
  % number of blocks than the file holds (help_test_blocks, which reads the
  % file itself: a lost marker leaves lines that no block runs) ends
  % octave-cli with status 1.
  plugin = which(name);
  file = file_in_loadpath([name '.m']);
  status = 1;
  if isempty(plugin) || isempty(file)
    printf('FAIL %s: no plug-in (%s) or no help file (%s) on the path\n', name, plugin, file);
  elseif ~strcmp(fileparts(plugin), fileparts(file))
    printf('FAIL %s: the help file %s is not beside the plug-in %s\n', name, file, plugin);
  else
    [held, orphans] = help_test_blocks(file);
    [passed, total, ~, ~, skipped, rtskipped] = test(name, 'normal', stdout);
    if total == 0
      printf('FAIL %s: %s has no test blocks\n', name, file);
    elseif total ~= held
      printf('FAIL %s: %s holds %d test blocks, the test runner ran %d\n', name, file, held, total);
      printf('  %s\n', orphans{:});
    elseif passed < total || skipped + rtskipped > 0
      printf('FAIL %s: %d of %d blocks passed, %d skipped\n', name, passed, total, skipped + rtskipped);
    else
      printf('PASS %s: %d blocks of %s against %s\n', name, total, file, plugin);
      status = 0;
    end
  end
  exit(status);
end
