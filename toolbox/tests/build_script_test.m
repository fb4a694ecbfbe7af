% The build script compiles all nine plug-ins with Octave's own mex, and
% the plug-ins it builds pass the self-tests.
here = fileparts(mfilename('fullpath'));
addpath(fileparts(here));   % toolbox/
out = tempname();
built = buildToolbox(out);
assert(numel(built) == 9);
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
