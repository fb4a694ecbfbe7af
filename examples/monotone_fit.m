% monotone_fit  A grouped non-increasing fit with groupIsoFit, plotted as a PNG.
%
% Three groups of noisy measurements, each following a decreasing trend of
% its own (say, the remaining charge of three batteries over time), are
% fitted in one call: groupIsoFit pools adjacent violators within each group,
% so the fit never increases inside a group but starts afresh at each group
% boundary. The plot shows the data as points and the fit as a line, one
% colour per group, and is written to outdir (default: the current folder).
%
% Run it with the toolbox on the path:  addpath('build/octave'); monotone_fit

if ~exist('outdir', 'var'), outdir = pwd; end

rand('seed', 2); randn('seed', 2);
sizes = [40 50 60];
I = [0, cumsum(sizes)]';            % group boundaries, 0-based
b = []; w = [];
for g = 1:numel(sizes)
  t = (1:sizes(g))' / sizes(g);
  trend = (4 - g) * 2 + 3 * (1 - t).^2;
  b = [b; trend + 0.5 * randn(sizes(g), 1)];
  w = [w; ones(sizes(g), 1)];
end

[x, blocks] = groupIsoFit(b, w, I);
printf('monotone_fit: %d points in %d groups, %d pooled blocks\n', numel(b), numel(sizes), rows(blocks));

% Check the claim: non-increasing within every group.
for g = 1:numel(sizes)
  seg = x(I(g)+1:I(g+1));
  assert(all(diff(seg) <= 0));
end

% Headless: gnuplot draws without a display (Octave warns that it is not
% its interactive default; here that does not matter).
if any(strcmp(available_graphics_toolkits(), 'gnuplot'))
  warning('off', 'Octave:gnuplot-graphics');
  graphics_toolkit('gnuplot');
end
f = figure('visible', 'off');
colours = [0.85 0.33 0.10; 0.00 0.45 0.74; 0.47 0.67 0.19];
hold on;
for g = 1:numel(sizes)
  idx = (I(g)+1:I(g+1))';
  plot(idx, b(idx), 'o', 'color', colours(g, :), 'markersize', 4);
  plot(idx, x(idx), '-', 'color', colours(g, :), 'linewidth', 2);
end
hold off;
xlim([0, numel(b) + 1]);
xlabel('position'); ylabel('value');
title('groupIsoFit: non-increasing fit within each of three groups');
file = fullfile(outdir, 'monotone_fit.png');
print(f, file, '-dpng', '-r80');
close(f);
printf('monotone_fit: wrote %s\n', file);
