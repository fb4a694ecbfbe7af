% Octave timing of matrixMagnitude against norm(A, 'fro') and of
% commonFactors, on the sizes of reductions_bench.cpp. Run from the
% repository root after building, for example:
%   octave-cli --eval "addpath([pwd '/build/octave']); run('bench/reductions_octave.m')"
% Each figure is the best of a few runs; the ratio is matrixMagnitude's
% time over norm's, both measured here in the same run.

1;  % a script, not a function file


rand('seed', 1);
A = 2 * rand(1e4, 1e4) - 1;                       % 10^8 dense elements
n = 1e6; per = 10;                                % 10^7 stored entries
i = repmat((0:per-1)' * (n / per), 1, n) + randi(n / per, per, n);
j = repmat(1:n, per, 1);
factor = repmat(randi(12, 1, n), per, 1);
v = factor .* (randi(200001, per, n) - 100001) + 0.25;
S = sparse(i(:), j(:), v(:), n, n);
clear i j v factor;

printf('%-34s %12s %12s %8s\n', 'case', 'plug-in ms', 'norm ms', 'ratio');
for c = {{'dense 1e4-by-1e4', A}, {'sparse 1e6-by-1e6, 1e7 stored', S}}
  X = c{1}{2};
  tm = best_time(@() matrixMagnitude(X), 5);
  tn = best_time(@() norm(X, 'fro'), 5);
  printf('%-34s %12.1f %12.1f %8.3f\n', c{1}{1}, 1e3 * tm, 1e3 * tn, tm / tn);
  printf('%-34s relative difference %.3g\n', '', abs(matrixMagnitude(X) - norm(X, 'fro')) / norm(X, 'fro'));
end
tg = best_time(@() commonFactors(S), 5);
printf('%-34s %12.1f\n', 'commonFactors, 1e6 columns', 1e3 * tg);
