% The build script compiles every plug-in of the table (plugins.tsv) with
% Octave's own mex, and the plug-ins it builds pass the self-tests.
here = fileparts(mfilename('fullpath'));
addpath(fileparts(here));   % toolbox/
out = tempname();
built = buildToolbox(out);
assert(isequal(built, buildToolbox('-list')) && numel(built) == 9, strjoin(built, ' '));
addpath(out);
unwind_protect
  for k = 1:numel(built)
    assert(strcmp(which(built{k}), fullfile(out, [built{k} '.mex'])), which(built{k}));
    assert(exist(fullfile(out, [built{k} '.m']), 'file') == 2, ['no help beside ' built{k}]);
  end
  [npass, ntotal] = test('mextoolbox_selftest', 'quiet');
  assert(ntotal > 0 && npass == ntotal, sprintf('%d of %d self-tests passed', npass, ntotal));
unwind_protect_cleanup
  rmpath(out);
  confirm_recursive_rmdir(false, 'local');
  rmdir(out, 's');
end_unwind_protect

% A table naming a source that does not exist stops the build script with
% the file's name, before anything is compiled: a copy of the script in a
% small tree whose table names a kernel source that is not there.
rmpath(fileparts(here));
tree = tempname();
unwind_protect
  mkdir(tree);
  for d = {'toolbox', 'host', 'isotone'}, mkdir(fullfile(tree, d{1})); end
  copyfile(fullfile(fileparts(here), 'buildToolbox.m'), fullfile(tree, 'toolbox'));
  touch = @(f) fclose(fopen(fullfile(tree, f), 'w'));
  touch('host/entry.cpp'); touch('isotone/groupIsoFit.cpp'); touch('toolbox/groupIsoFit.m');
  fid = fopen(fullfile(tree, 'plugins.tsv'), 'w');
  fprintf(fid, '# name folder gateway kernel platforms lapack\n');
  fprintf(fid, '*            host     -                entry.cpp    linux,macos,windows  no\n');
  fprintf(fid, 'groupIsoFit  isotone  groupIsoFit.cpp  pooling.cpp  linux,macos,windows  no\n');
  fclose(fid);
  addpath(fullfile(tree, 'toolbox'));
  assert(strcmp(which('buildToolbox'), fullfile(tree, 'toolbox', 'buildToolbox.m')), which('buildToolbox'));
  try
    buildToolbox(tempname());
    error('build_script_test:accepted', 'buildToolbox built with a missing kernel source');
  catch err
    assert(strcmp(err.identifier, 'buildToolbox:table'), [err.identifier ': ' err.message]);
    expected = sprintf('%s:3: groupIsoFit: source %s does not exist', fullfile(tree, 'plugins.tsv'), ...
                       fullfile(tree, 'isotone', 'pooling.cpp'));
    assert(strcmp(err.message, expected), err.message);
  end
unwind_protect_cleanup
  rmpath(fullfile(tree, 'toolbox'));
  confirm_recursive_rmdir(false, 'local');
  rmdir(tree, 's');
end_unwind_protect
