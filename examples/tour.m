% tour  A short tour of the toolbox's nine functions, one small call each.
%
% Run it with the toolbox on the path:  addpath('build/octave'); tour

disp('--- flowPartition: maximum flow 1 -> 3 and the source side of a minimum cut');
[val, Z] = flowPartition(sparse([1 1 2], [2 3 3], [3 1 2], 3, 3), 1, 3)

disp('--- listSubsets: the 2-element subsets of 0..3, one per column');
listSubsets(4, 2)

disp('--- listMultisets: the 2-element multisets of 0..2');
listMultisets(3, 2)

disp('--- groupIsoFit: non-increasing fit within the groups {1,2} and {3,4}');
[x, blocks] = groupIsoFit([1; 2; 3; 4], [1; 1; 1; 1], [0; 2; 4])

disp('--- fullSpectrum: every eigenpair of a symmetric matrix');
A = [2 1 0; 1 2 1; 0 1 2];
[V, D] = fullSpectrum(A);
eigenvalues = full(diag(D))'
residual = norm(A * V - V * D)

disp('--- selectSpectrum: the eigenpairs with index 1 to 2');
[Zsel, W, m] = selectSpectrum(A, 1, 2, struct('range', 3, 'abstol', 0))

disp('--- blockSpectrum: three 2-by-2 blocks in one call');
blocks3 = {[2 1; 1 2], [4 0; 0 1], [1 2; 2 1]};
packed = cell2mat(cellfun(@(B) B(:), blocks3, 'UniformOutput', false)');
[Vb, e] = blockSpectrum(packed, [2 2 2])

disp('--- matrixMagnitude: Frobenius norm, full and sparse');
r = matrixMagnitude([1 2; 3 4])
rs = matrixMagnitude(sparse([1 2; 3 4]))

disp('--- commonFactors: greatest common divisor of each column''s stored values');
g = commonFactors(sparse([12 0 0; 18 0 0; 0 0 7]))
