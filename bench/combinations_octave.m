% Octave timing of listSubsets(28, 8) against nchoosek(0:27, 8)' (the same
% 8-by-3108105 matrix) and of listMultisets(21, 8). Run from the repository
% root after building, for example:
%   octave-cli --eval "addpath([pwd '/build/octave']); run('bench/combinations_octave.m')"
% Each figure is the best of a few runs; the ratio is nchoosek's time over
% listSubsets', both measured here in the same run.

1;  % a script, not a function file


ts = best_time(@() listSubsets(28, 8), 5);
tn = best_time(@() nchoosek(0:27, 8)', 3);
tm = best_time(@() listMultisets(21, 8), 5);
assert(isequal(listSubsets(28, 8), nchoosek(0:27, 8)'));

printf('%-28s %10s\n', 'case', 'ms');
printf('%-28s %10.1f\n', 'listSubsets(28, 8)', 1e3 * ts);
printf('%-28s %10.1f\n', 'nchoosek(0:27, 8)''', 1e3 * tn);
printf('%-28s %10.1f\n', 'listMultisets(21, 8)', 1e3 * tm);
printf('nchoosek / listSubsets: %.1f\n', tn / ts);
