% many_eigenproblems  Many small symmetric eigenproblems in one blockSpectrum call.
%
% Local analyses (stress tensors, covariance matrices, small vibration
% modes) produce thousands of tiny symmetric matrices. Calling eig on each in
% a loop spends most of its time in the interpreter; blockSpectrum takes them
% packed side by side and solves them all in one call. This example packs
% 20000 random 3-by-3 blocks, checks that both ways give the same
% eigenvalues, and prints the speed-up.
%
% Run it with the toolbox on the path:  addpath('build/octave'); many_eigenproblems

K = 20000; b = 3;
rand('seed', 3);
M = rand(b, b * K);
for k = 1:K                          % make every block symmetric
  cols = (k - 1) * b + (1:b);
  M(:, cols) = (M(:, cols) + M(:, cols)') / 2;
end

tic;
[V, e] = blockSpectrum(M, b * ones(1, K));
tBlock = toc;

tic;
eLoop = zeros(b * K, 1);
for k = 1:K
  cols = (k - 1) * b + (1:b);
  eLoop((k - 1) * b + (1:b)) = eig(M(:, cols));
end
tLoop = toc;

err = max(abs(e - eLoop));
k = 17; cols = (k - 1) * b + (1:b);
residual = norm(M(:, cols) * V(:, cols) - V(:, cols) * diag(e((k - 1) * b + (1:b))));
printf('many_eigenproblems: %d blocks of %d-by-%d\n', K, b, b);
printf('  blockSpectrum %.3f s, loop of eig %.3f s: %.1f times faster\n', tBlock, tLoop, tLoop / tBlock);
printf('  largest eigenvalue difference %.2g, residual of block %d %.2g\n', err, k, residual);
