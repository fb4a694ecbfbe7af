% Which forms of `clear` unload the plug-ins, per Octave version. Each form
% runs in a child octave-cli that first calls all nine plug-ins, then clears,
% and reports which of them /proc/self/maps still shows mapped. A version
% whose behaviour differs from what is written here for it fails, naming
% the form; docs/reliability.md and spectrum/tests/threads_idle_test.m
% rely on these answers.
%
% Octave 7.3 (Debian 12), measured here: `clear mex` unloads nothing (it
% clears what is named mex: Octave's own mex command); `clear functions`,
% `clear -f`, `clear all` and `clear NAME` unload. Octave 9 and 11 are
% expected to answer alike, not measured here; a run there that does not
% fails below.

names = {'flowPartition', 'listSubsets', 'listMultisets', 'groupIsoFit', 'fullSpectrum', ...
         'selectSpectrum', 'blockSpectrum', 'matrixMagnitude', 'commonFactors'};
files = cellfun(@(n) file_in_loadpath([n '.mex']), names, 'UniformOutput', false);
assert(all(cellfun(@ischar, files)), 'plug-ins not found on the path');
dir = fileparts(files{1});
octave = fullfile(OCTAVE_HOME, 'bin', 'octave-cli');
if ~exist(octave, 'file'), octave = 'octave-cli'; end

major = sscanf(OCTAVE_VERSION, '%d', 1);
% form -> the plug-ins expected to stay mapped ('all', 'none', or the others
% than the one named)
switch major
  case {7, 9, 11}
    expected = {'clear mex', 'all'; 'clear functions', 'none'; 'clear -f', 'none'; ...
                'clear all', 'none'; 'clear fullSpectrum', 'others'};
  otherwise
    error('unload_test:version', 'Octave %s: no expectations written for this version', OCTAVE_VERSION);
end

calls = ['[~, ~] = flowPartition(sparse([0 1; 0 0]), 1, 2); listSubsets(3, 2); listMultisets(2, 2);' ...
         'groupIsoFit([1; 2]); fullSpectrum([2 1; 1 2]); selectSpectrum(1, 0, 0, struct(''range'', 1, ''abstol'', 0));' ...
         'blockSpectrum([2 1 1 2], 2); matrixMagnitude(1); commonFactors(sparse(4));'];
names_text = sprintf('''%s'',', names{:});
mapped = ['maps = fileread(''/proc/self/maps''); printf(''%d'', cellfun(@(n) ~isempty(strfind(maps, [filesep n ''.mex''])), {' ...
          names_text(1:end - 1) '}));'];
for f = 1:size(expected, 1)
  form = expected{f, 1};
  child = ['addpath(''' dir '''); ' calls ' printf(''before ''); ' mapped ' ' form '; printf('' after ''); ' mapped];
  [status, out] = system(sprintf('"%s" --norc --quiet --no-history --no-window-system --eval "%s" 2>&1', ...
                                 octave, strrep(child, '"', '\"')));
  got = regexp(out, 'before ([01]+) after ([01]+)', 'tokens', 'once');
  assert(status == 0 && ~isempty(got), 'the child for "%s" failed (status %d):\n%s', form, status, out);
  before = got{1} == '1';
  after = got{2} == '1';
  assert(all(before), '"%s": not every plug-in was mapped after its call: %s', form, got{1});
  switch expected{f, 2}
    case 'all', want = true(1, numel(names));
    case 'none', want = false(1, numel(names));
    case 'others', want = ~strcmp(names, 'fullSpectrum');
  end
  if ~isequal(after, want)
    error('unload_test:differs', ['Octave %s: after "%s" these plug-ins are mapped: %s; expected for this ' ...
          'version: %s. Update the expectations here, docs/reliability.md and threads_idle_test.m.'], ...
          OCTAVE_VERSION, form, strjoin(names(after), ' '), strjoin(names(want), ' '));
  end
  printf('%s: %d of %d plug-ins still mapped, as expected for Octave %s\n', form, sum(after), numel(names), OCTAVE_VERSION);
end
