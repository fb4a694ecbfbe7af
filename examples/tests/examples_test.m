% Every example runs as written and writes the pictures it promises.
here = fileparts(fileparts(mfilename('fullpath')));
% No example takes the name of a function Octave already has (it would be
% shadowed, with a warning on every run).
for f = dir(fullfile(here, '*.m'))'
  [~, name] = fileparts(f.name);
  assert(exist(name) == 0, sprintf('examples/%s shadows an existing %s', f.name, name));
end
outdir = tempname();
mkdir(outdir);
unwind_protect
  olddir = cd(here);
  segmentation;
  assert(accuracy > 0.95, sprintf('segmentation matches the truth on %.3f of pixels only', accuracy));
  monotone_fit;
  many_eigenproblems;
  assert(err < 1e-10);
  tour;
  for f = {'segmentation_input.png', 'segmentation_mask.png', 'monotone_fit.png'}
    assert(exist(fullfile(outdir, f{1}), 'file') == 2, ['missing ' f{1}]);
  end
  mask = imread(fullfile(outdir, 'segmentation_mask.png'));
  assert(isequal(size(mask), [120 160]));
unwind_protect_cleanup
  cd(olddir);
  confirm_recursive_rmdir(false, 'local');
  rmdir(outdir, 's');
end_unwind_protect
