% mextoolbox_demo  What `make demo` runs: the segmentation and monotone-fit examples
% and the tour of all functions. The pictures go to outdir (default: the
% current folder).

if ~exist('outdir', 'var'), outdir = pwd; end
segmentation;
monotone_fit;
tour;
printf('\nmextoolbox_demo: the pictures are in %s:\n', outdir);
printf('  segmentation_input.png, segmentation_mask.png, monotone_fit.png\n');
