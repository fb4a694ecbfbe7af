% The Octave package: written by make-package, installed with pkg into a
% temporary prefix, loaded, every function called, its tests run.
here = fileparts(mfilename('fullpath'));
root = fileparts(fileparts(here));
tmp = tempname();
mkdir(tmp);
[status, out] = system(sprintf('"%s/scripts/make-package" "%s"', root, tmp));
assert(status == 0, out);
lines = strsplit(strtrim(out), "\n");
tarball = strtrim(lines{end});
unwind_protect
  pkg('prefix', fullfile(tmp, 'prefix'), fullfile(tmp, 'prefix'));
  pkg('local_list', fullfile(tmp, 'octave_packages'));
  pkg('install', tarball);
  pkg('load', 'mextoolbox');
  % Every function of the table of plug-ins, installed with its help.
  addpath(fullfile(root, 'toolbox'), '-end');
  names = buildToolbox('-list');
  rmpath(fullfile(root, 'toolbox'));
  for k = 1:numel(names)
    w = which(names{k});
    assert(strncmp(w, tmp, numel(tmp)) && strcmp(w(end-3:end), '.mex'), [names{k} ' from ' w]);
    [d, n] = fileparts(w);
    assert(exist(fullfile(d, [n '.m']), 'file') == 2, ['no help beside ' w]);
    assert(~isempty(strfind(evalc(['help ' names{k}]), 'See also')));
  end
  [val, Z] = flowPartition(sparse([1 1 2], [2 3 3], [3 1 2], 3, 3), 1, 3);
  assert(val == 3);
  assert(isequal(listSubsets(4, 2), [0 0 0 1 1 2; 1 2 3 2 3 3]));
  assert(isequal(listMultisets(3, 2), [0 0 0 1 1 2; 0 1 2 1 2 2]));
  assert(isequal(groupIsoFit([1; 2]), [1.5; 1.5]));
  [V, D] = fullSpectrum([2 1; 1 2]);
  assert(norm(full(diag(D)) - [1; 3]) < 1e-12);
  [Zs, W, m] = selectSpectrum([2 1; 1 2], 0, 0, struct('range', 1, 'abstol', 0));
  assert(m == 2);
  [Vb, e] = blockSpectrum([2 1 1 2], 2);
  assert(norm(e - [1; 3]) < 1e-12);
  assert(matrixMagnitude([3 4]) == 5);
  assert(isequal(commonFactors(sparse([4; 6])), 2));
  olddir = cd(tmp);   % pkg test writes its log into the current folder
  report = evalc('pkg(''test'', ''mextoolbox'')');
  cd(olddir);
  disp(report);
  fails = regexp(report, 'FAIL\s+(\d+)', 'tokens', 'once');
  passes = regexp(report, 'PASS\s+(\d+)', 'tokens', 'once');
  assert(~isempty(passes) && str2double(passes{1}) > 0, 'pkg test ran no test');
  assert(isempty(fails) || str2double(fails{1}) == 0, 'pkg test failed');
  pkg('unload', 'mextoolbox');
  pkg('uninstall', 'mextoolbox');
unwind_protect_cleanup
  confirm_recursive_rmdir(false, 'local');
  rmdir(tmp, 's');
end_unwind_protect
