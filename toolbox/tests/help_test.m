% Every function of the table of plug-ins (plugins.tsv) has help beside its
% plug-in: an H1 line naming it, the call syntax, an example and "See also".
% Contents.m lists exactly these functions, and the self-tests call each.
toolbox = fileparts(fileparts(mfilename('fullpath')));
addpath(toolbox, '-end');   % buildToolbox reads the table
names = buildToolbox('-list');
rmpath(toolbox);
assert(numel(names) > 0, 'no plug-in in the table');

text = fileread(fullfile(toolbox, 'Contents.m'));
listed = regexp(text, '(?m)^%   (\w+)\s+- ', 'tokens');
listed = cellfun(@(t) t{1}, listed, 'UniformOutput', false);
assert(isempty(setdiff(names, listed)), ['Contents.m does not list ' strjoin(setdiff(names, listed), ', ')]);
assert(isempty(setdiff(listed, names)), ['Contents.m lists ' strjoin(setdiff(listed, names), ', ') ', not in plugins.tsv']);
assert(numel(unique(listed)) == numel(listed), 'Contents.m lists a function twice');

selftest = fileread(fullfile(toolbox, 'mextoolbox_selftest.m'));
for k = 1:numel(names)
  assert(~isempty(regexp(selftest, ['(?m)^%!.*\<' names{k} '\('], 'once')), ...
         ['mextoolbox_selftest does not call ' names{k}]);
end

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
