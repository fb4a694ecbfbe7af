function run_octave_test(script)
  % Runs one test script; any error ends octave-cli with status 1.
  try
    run(script);
    printf('PASS %s\n', script);
  catch err
    printf('FAIL %s\n%s\n', script, err.message);
    for k = 1:numel(err.stack)
      printf('  at %s line %d\n', err.stack(k).name, err.stack(k).line);
    end
    exit(1);
  end
  exit(0);
end
