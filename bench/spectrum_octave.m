% Octave timing of the eigen plug-ins against Octave's own eig, on the sizes
% of spectrum_bench.cpp. Run from the repository root after building, e.g.:
%   octave-cli --eval "addpath([pwd '/build/octave']); run('bench/spectrum_octave.m')"
% blockSpectrum is compared with a loop of eig over the same blocks (what a
% user would otherwise write), fullSpectrum with [V, D] = eig(A). Each figure
% is the best of a few runs; ratio = plug-in time / eig time, both measured
% here in the same run. Octave's eig runs on Octave's own LAPACK, the
% plug-ins on theirs; OPENBLAS_NUM_THREADS sets the thread count of both.

1;  % a script, not a function file


function eig_loop(packed, b, count)
  for k = 1:count
    [V, d] = eig(packed(:, (k - 1) * b + 1:k * b));
  end
end

function block_plugin(packed, sizes)
  [V, e] = blockSpectrum(packed, sizes);
end

function full_eig(A)
  [V, D] = eig(A);
end

function full_plugin(A)
  [V, D] = fullSpectrum(A);
end

% count symmetric blocks of order b side by side (b-by-count*b)
function packed = random_blocks(b, count)
  packed = zeros(b, b * count);
  for k = 1:count
    U = triu(2 * rand(b) - 1);
    packed(:, (k - 1) * b + 1:k * b) = U + triu(U, 1)';
  end
end

rand('seed', 1);
printf('%-28s %12s %12s %8s\n', 'case', 'plug-in ms', 'eig ms', 'ratio');
for c = {[3 100000], [30 1000]}
  b = c{1}(1);  count = c{1}(2);
  packed = random_blocks(b, count);
  sizes = repmat(b, 1, count);
  tp = best_time(@() block_plugin(packed, sizes), 3);
  te = best_time(@() eig_loop(packed, b, count), 2);
  printf('%-28s %12.1f %12.1f %8.3f\n', sprintf('blocks %dx%d, %d', b, b, count), ...
         1e3 * tp, 1e3 * te, tp / te);
end
n = 2000;
U = triu(2 * rand(n) - 1);  A = U + triu(U, 1)';
tp = best_time(@() full_plugin(A), 3);
te = best_time(@() full_eig(A), 3);
printf('%-28s %12.1f %12.1f %8.3f\n', 'full 2000x2000', 1e3 * tp, 1e3 * te, tp / te);
