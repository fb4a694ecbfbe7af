function mextoolbox_selftest()
% mextoolbox_selftest  Run the toolbox's self-tests in Octave.
%
%   mextoolbox_selftest  calls each of the nine functions on small cases with
%   known results and reports the outcome; "pkg test mextoolbox" runs these
%   tests and those at the end of each function's help file (test NAME runs
%   one function's). Octave only (the tests are Octave %! blocks).
%
%   See also Contents.
if exist('OCTAVE_VERSION', 'builtin') == 0
  error('mextoolbox_selftest:octave', 'mextoolbox_selftest runs in Octave only');
end
test('mextoolbox_selftest');
end

%!test
%! [val, Z] = flowPartition(sparse([1 1 2], [2 3 3], [3 1 2], 3, 3), 1, 3);
%! assert(val, 3);
%! assert(class(Z), 'logical');
%! if ismac, assert(Z, [false false true]); else, assert(Z, [true true false]); end
%!error <CoapacityMat must be sparse> [v, z] = flowPartition([0 1; 0 0], 1, 2);
%!test
%! assert(listSubsets(4, 2), [0 0 0 1 1 2; 1 2 3 2 3 3]);
%! assert(listMultisets(3, 2), [0 0 0 1 1 2; 0 1 2 1 2 2]);
%!error <overflow in choose> listSubsets(68, 68);
%!test
%! [x, blocks] = groupIsoFit([1; 2; 3; 4], [1; 1; 1; 1], [0; 2; 4]);
%! assert(x, [1.5; 1.5; 3.5; 3.5]);
%! assert(blocks, [1.5 2; 3.5 2]);
%!test
%! A = [4 1 0; 1 3 1; 0 1 2];
%! [V, D] = fullSpectrum(A);
%! assert(issparse(D));
%! assert(norm(A * V - V * D) < 1e-12);
%! assert(full(diag(D)), sort(eig(A)), 1e-12);
%!test
%! A = [4 1 0; 1 3 1; 0 1 2];
%! [Z, W, m] = selectSpectrum(A, 1, 2, struct('range', 3, 'abstol', 0));
%! e = sort(eig(A));
%! assert(m, 2);
%! assert(W(1:2), e(1:2), 1e-12);
%!test
%! packed = [2 1 1 2, 3 0 0 1];
%! [V, e] = blockSpectrum(packed(:), [2 2]);
%! assert(e(:), [1; 3; 1; 3], 1e-12);
%!test
%! assert(matrixMagnitude([1 2; 3 4]), sqrt(30));
%! assert(matrixMagnitude(sparse([1 2; 3 4])), sqrt(30));
%! assert(commonFactors(sparse([12 0 0; 18 0 0; 0 0 7])), [6 1 7]);
