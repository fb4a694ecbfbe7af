% segmentation  Split a noisy image into object and background with a minimum cut.
%
% A synthetic grey image (a bright disc and bar on a dark background, with
% Gaussian noise) is turned into a graph with one node per pixel, a source
% node s for "object" and a sink node t for "background":
%   - s -> p costs what labelling p background costs (how well its grey level
%     fits the object), p -> t what labelling it object costs;
%   - each pixel is joined to its 4 neighbours both ways with a constant
%     smoothness weight, so that the cut prefers short boundaries.
% The minimum cut found by flowPartition is the labelling of least total
% cost: the pixels on the source side form the object mask. The input image
% and the mask are written as PNG files into outdir (default: the current
% folder).
%
% Run it with the toolbox on the path:  addpath('build/octave'); segmentation

if ~exist('outdir', 'var'), outdir = pwd; end

% ---- a noisy test image
H = 120; W = 160;
[x, y] = meshgrid(1:W, 1:H);
truth = (x - 55).^2 + (y - 60).^2 < 35^2 | (x > 100 & x < 145 & y > 25 & y < 95);
rand('seed', 1); randn('seed', 1);
img = 0.3 + 0.4 * truth + 0.25 * randn(H, W);
img = min(max(img, 0), 1);

% ---- data costs: negative log-likelihood of each label, in whole units
sigma = 0.25;
costObject = (img - 0.7).^2 / (2 * sigma^2);
costBackground = (img - 0.3).^2 / (2 * sigma^2);
smooth = 1.2;

N = H * W; s = N + 1; t = N + 2;
p = reshape(1:N, H, W);
right = p(:, 1:end-1); rightN = p(:, 2:end);
down = p(1:end-1, :); downN = p(2:end, :);
from = [s * ones(N, 1); p(:); right(:); rightN(:); down(:); downN(:)];
to = [p(:); t * ones(N, 1); rightN(:); right(:); downN(:); down(:)];
cap = [costBackground(:); costObject(:); smooth * ones(2 * (numel(right) + numel(down)), 1)];
G = sparse(from, to, cap, N + 2, N + 2);

tic;
[flow, Z] = flowPartition(G, s, t);
elapsed = toc;

% Linux labels the source side of the cut; macOS labels the sink side.
if ismac
  mask = reshape(~Z(1:N), H, W);
else
  mask = reshape(Z(1:N), H, W);
end

accuracy = mean(mask(:) == truth(:));
printf('segmentation: %d pixels, cut value %.2f, %.1f%% of pixels as in the truth, %.2f s\n', ...
       N, flow, 100 * accuracy, elapsed);

inFile = fullfile(outdir, 'segmentation_input.png');
maskFile = fullfile(outdir, 'segmentation_mask.png');
imwrite(img, inFile);
imwrite(double(mask), maskFile);
printf('segmentation: wrote %s and %s\n', inFile, maskFile);
