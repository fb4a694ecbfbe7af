% fullSpectrum  All eigenvalues and eigenvectors of a real symmetric matrix.
%
%   [V, D] = fullSpectrum(A)
%   [V, D] = fullSpectrum(A, flag)
%
%   Computes every eigenvalue and, by default, every eigenvector of the real
%   symmetric matrix A with LAPACK's divide-and-conquer solver (dsyevd, with
%   64-bit integers). Only the upper triangle and the diagonal of A are read:
%   A is taken to be the symmetric matrix that its upper triangle describes,
%   whatever its strictly lower triangle holds. A itself is not changed.
%
%   Inputs
%     A      n-by-n real double matrix, full (not sparse).
%     flag   optional real double array; only its first element is read,
%            truncated toward zero. 1 (also 1.7) computes eigenvectors; any
%            other value (0, 2, -1, NaN, ...) computes eigenvalues only.
%            Without it, eigenvectors are computed.
%
%   Outputs
%     V      n-by-n double. Column j is the orthonormal eigenvector of the
%            j-th smallest eigenvalue. With eigenvalues only, V holds the
%            solver's work and carries no result.
%     D      n-by-n sparse double with exactly the n diagonal entries stored
%            (an eigenvalue that is exactly zero included), in ascending
%            order down the diagonal, so that A*V = V*D. A 0-by-0 A gives
%            0-by-0 V and D.
%
%   A solver that does not converge is not reported; the outputs then hold
%   whatever the solver left.
%
%   Errors
%     spectrumOf: requires at most 2 input arguments.
%     spectrumOf: requires at most 2 output argument.
%     spectrumOf: requires at least 1 input argument.
%     spectrumOf: matrix must be square.
%     spectrumOf: sparse matrix not allowed.
%     spectrumOf: matrix must be real double.        (complex, single,
%         integer, logical or char A)
%     spectrumOf: flag must be a non-empty real double array.
%
%   Example
%     A = [2 1 0; 1 2 1; 0 1 2];
%     [V, D] = fullSpectrum(A);
%     full(diag(D))'                    % 0.5858  2.0000  3.4142
%     norm(A*V - V*D) < 1e-14           % 1
%     [~, D] = fullSpectrum(A, 0);      % eigenvalues only
%
%   Ctrl-C cannot interrupt a call: LAPACK's dsyevd runs to its end (as
%   in the host's own eig).
%
%   See also selectSpectrum, blockSpectrum, eig.
