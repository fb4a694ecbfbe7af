% The eigen plug-ins must run their own 64-bit-integer LAPACK inside Octave,
% never Octave's 32-bit-integer one that is loaded under the same names.
% Correct results alone cannot show it (below 2^31 a 64-bit integer read as
% 32 bits often gives the same value), so this test looks at the bindings:
%   1. statically: no plug-in imports a LAPACK or BLAS routine, the
%      library's thread-count calls (goto_set_num_threads, ...) or an
%      OpenMP entry point (its parallel regions run on the plug-in's own
%      threads), or depends on a LAPACK, BLAS or OpenMP library;
%   2. at run time: a child octave-cli, with LD_DEBUG=bindings, runs all
%      three plug-ins at orders where divide and conquer uses its integer
%      workspace, and Octave's own eig next to them. Octave's calls bind to
%      its LAPACK (so the log sees them); none of the plug-ins' symbols binds
%      to any LAPACK or BLAS library.

names = {'fullSpectrum', 'selectSpectrum', 'blockSpectrum'};
files = cellfun(@(n) file_in_loadpath([n '.mex']), names, 'UniformOutput', false);
assert(all(cellfun(@ischar, files)), 'plug-ins not found on the path');
lapackName = '^(([sdcz][a-z0-9]{2,}|xerbla|ilaenv|lsame)_|(openblas|goto)_\w+|omp_\w+|GOMP_\w+)$';
blasLibrary = '(lapack|blas|gomp|omp\.so)';

for k = 1:numel(files)
  [status, out] = system(sprintf('nm -D --undefined-only "%s"', files{k}));
  assert(status == 0, out);
  imported = regexp(out, '\S+(?=\s*$)', 'match', 'lineanchors');
  imported = regexprep(imported, '@.*$', '');
  bad = imported(~cellfun(@isempty, regexp(imported, lapackName, 'once')));
  assert(isempty(bad), '%s imports %s', names{k}, strjoin(bad, ', '));
  [status, out] = system(sprintf('readelf -d "%s"', files{k}));
  assert(status == 0, out);
  assert(isempty(regexp(out, ['NEEDED.*' blasLibrary], 'once')), '%s depends on %s', names{k}, out);
end

% The child: results at orders 300 and 400 must also be right.
log = tempname();
dir = fileparts(files{1});
child = [ ...
  'addpath(''' dir '''); rand(''seed'', 4); ok = true;' ...
  'for n = [300 400], U = triu(rand(n) - 0.5); S = U + triu(U, 1)'';' ...
  '  [V, D] = fullSpectrum(S); e = eig(S); tol = 10 * n * eps * norm(S, ''fro'');' ...
  '  ok = ok && max(abs(diag(D) - e)) < tol && norm(S * V - V * D, ''fro'') < tol;' ...
  '  [Z, W, m] = selectSpectrum(S, n - 9, n, struct(''range'', 3, ''abstol'', 0));' ...
  '  ok = ok && m == 10 && max(abs(W(1:m) - e(n - 9:n))) < tol;' ...
  '  [B, w] = blockSpectrum([S(:); 2; S(:)], [n 1 n]);' ...
  '  [B2, w2] = blockSpectrum(repmat(S(1:20, 1:20), 1, 3000), 20 * ones(1, 3000));' ...
  '  ok = ok && isequal(w2, repmat(w2(1:20), 3000, 1));' ...
  '  Bk = reshape(B(1:n^2), n, n);' ...
  '  ok = ok && max(abs(w - [e; 2; e])) < tol && norm(S * Bk - Bk * diag(w(1:n)), ''fro'') < tol;' ...
  'end; exit(~ok);'];
octave = fullfile(OCTAVE_HOME, 'bin', 'octave-cli');
if ~exist(octave, 'file'), octave = 'octave-cli'; end
% Threads forced, so that the library's parallel regions and the thread-count
% calls run in the child and their bindings are in the log.
cmd = sprintf('MEXTOOLBOX_LAPACK_THREADS=4 LD_DEBUG=bindings LD_DEBUG_OUTPUT="%s" "%s" --norc --quiet --no-history --no-window-system --eval "%s"', ...
              log, octave, child);
status = system(cmd);
assert(status == 0, 'the child''s results are wrong (status %d)', status);

parts = glob([log '.*']);
assert(~isempty(parts), 'LD_DEBUG wrote no log');
text = '';
for k = 1:numel(parts)
  text = [text fileread(parts{k})];
  delete(parts{k});
end
lines = strsplit(text, "\n");
bindings = lines(~cellfun(@isempty, strfind(lines, 'binding file ')));
% "binding file <from> [0] to <to> [0]: normal symbol `<name>' [<version>]"
tok = regexp(bindings, 'binding file (\S+) \[\d+\] to (\S+) \[\d+\]: \S+ symbol `([^'']+)''', 'tokens', 'once');
tok = cellfun(@(t) t(:)', tok(~cellfun(@isempty, tok)), 'UniformOutput', false);
tok = vertcat(tok{:});
from = tok(:, 1);  symbol = tok(:, 3);
to = regexprep(tok(:, 2), '^.*/', '');   % library file names

% The log is not vacuous: Octave's eig bound into its own LAPACK, and each
% plug-in's host calls are there.
assert(any(~cellfun(@isempty, regexp(to, blasLibrary, 'once')) & ...
           ~cellfun(@isempty, regexp(symbol, '^dsyev', 'once'))), 'no binding of Octave''s own LAPACK seen');
for k = 1:numel(files)
  mine = strcmp(from, files{k});
  assert(any(mine & strcmp(symbol, 'mxGetPr')), 'no binding of %s seen', names{k});
  wrong = mine & (~cellfun(@isempty, regexp(to, blasLibrary, 'once')) | ...
                  ~cellfun(@isempty, regexp(symbol, lapackName, 'once')));
  assert(~any(wrong), '%s binds %s to %s', names{k}, strjoin(unique(symbol(wrong))', ', '), ...
         strjoin(unique(to(wrong))', ', '));
end
% Were an ILP64 library loaded as a shared object after all, its own
% internal calls must not reach a 32-bit one either.
ilp64 = ~cellfun(@isempty, regexp(regexprep(from, '^.*/', ''), '(lapack|blas)64', 'once'));
to32 = ~cellfun(@isempty, regexp(to, blasLibrary, 'once')) & cellfun(@isempty, regexp(to, '64', 'once'));
assert(~any(ilp64 & to32), 'the ILP64 library binds %s to a 32-bit library', ...
       strjoin(unique(symbol(ilp64 & to32))', ', '));
