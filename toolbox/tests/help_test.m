% Every function has help beside its plug-in: an H1 line naming it, the
% call syntax, an example and "See also".
names = {'flowPartition', 'listSubsets', 'listMultisets', 'groupIsoFit', 'fullSpectrum', ...
         'selectSpectrum', 'blockSpectrum', 'matrixMagnitude', 'commonFactors'};
for k = 1:numel(names)
  name = names{k};
  assert(exist(name) == 3, [name ' is not a plug-in on the path']);
  text = evalc(['help ' name]);
  lines = strtrim(strsplit(text, "\n"));
  lines = lines(~cellfun(@isempty, lines));
  assert(strncmpi(lines{2}, name, numel(name)), ['no H1 line for ' name ': ' lines{2}]);
  assert(~isempty(strfind(text, [name '('])), ['no call syntax in the help of ' name]);
  assert(~isempty(regexpi(text, 'example', 'once')), ['no example in the help of ' name]);
  assert(~isempty(strfind(text, 'See also')), ['no See also in the help of ' name]);
end
