% Every function of the table of plug-ins (plugins.tsv) has help beside its
% plug-in: an H1 line naming it, the call syntax, an example, "See also" and
% the list of its errors, which is exactly what its gateway raises (below).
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
  % The test blocks after the help (test NAME, pkg test) are not part of it.
  assert(isempty(regexp(text, '(?m)^\s*!', 'once')), ['the help of ' name ' shows its test blocks']);
end

% Each help's "Errors" section lists exactly the errors its gateway raises:
% every message the gateway source (and the headers of its own folder that it
% includes) passes on, every message its kernel sources throw, and the memory
% guard's refusal when it calls the guard. With an identifier where the help
% gives one: in its identifier column, or for the memory guard in the note.

function [lits, code] = cxx_literals(text)
% The string literals of C++ source text (adjacent ones joined, escapes kept
% as written) with the position of each, and the text without its comments.
lits = struct('text', {}, 'at', {});
code = text;
i = 1; n = numel(text); last = -1;
while i <= n
  c = text(i);
  if c == '/' && i < n && text(i + 1) == '/'
    j = find(text(i:end) == "\n", 1);
    if isempty(j), j = n - i + 2; end
    code(i:i + j - 2) = ' '; i = i + j - 1;
  elseif c == '/' && i < n && text(i + 1) == '*'
    j = strfind(text(i + 2:end), '*/');
    assert(~isempty(j), 'unterminated comment');
    code(i:i + j(1) + 2) = ' '; i = i + j(1) + 3;
  elseif c == '"' || c == ''''
    j = i + 1;
    while text(j) ~= c
      if text(j) == '\', j = j + 1; end
      j = j + 1;
    end
    if c == '"'
      s = text(i + 1:j - 1);
      if last > 0 && all(isspace(text(last + 1:i - 1)))
        lits(end).text = [lits(end).text s];
      else
        lits(end + 1) = struct('text', s, 'at', i);
      end
      last = j;
    end
    i = j + 1;
  else
    i = i + 1;
  end
end
end

function args = call_arguments(code, at)
% The top-level arguments, as text, of the call whose '(' is at code(at).
depth = 0; args = {}; from = at + 1;
for i = at:numel(code)
  switch code(i)
    case '(', depth = depth + 1;
    case ')'
      depth = depth - 1;
      if depth == 0, args{end + 1} = strtrim(code(from:i - 1)); return; end
    case ','
      if depth == 1, args{end + 1} = strtrim(code(from:i - 1)); from = i + 1; end
  end
end
error('unbalanced call at %d', at);
end

function raised = gateway_errors(root, name, folder, gateway, kernel)
% {identifier, message} of every error the plug-in can raise; identifier ''
% for a message without one, '?' where the source does not tell it.
raised = cell(0, 2);
files = {fullfile(root, folder, gateway)};
k = 1;
while k <= numel(files)
  text = fileread(files{k});
  [lits, code] = cxx_literals(text);
  for inc = regexp(code, '#\s*include\s*"([^"]+)"', 'tokens')
    header = fullfile(root, folder, inc{1}{1});
    if exist(header, 'file') == 2 && ~any(strcmp(files, header)), files{end + 1} = header; end
  end
  for l = 1:numel(lits)
    s = lits(l).text;
    if ~any(s == ' ') || any(s == '%'), continue; end   % names, identifiers, formats
    if ~isempty(regexp(code(1:lits(l).at), 'static_assert\([^;]*$', 'once')), continue; end
    s = regexprep(s, '(\\n)+$', '');                     % a trailing line feed is not shown
    % Its identifier: the identifier, or the reason the gateway joins with
    % its name, written before it in the same statement, if any (used only
    % where the help gives identifiers).
    stmt = find(ismember(code(1:lits(l).at - 1), ';{}'), 1, 'last');
    if isempty(stmt), stmt = 0; end
    before = lits([lits.at] > stmt & [lits.at] < lits(l).at);
    id = '';
    for b = numel(before):-1:1
      t = before(b).text;
      if ~isempty(regexp(t, '^MATLAB:\w+:\w+$', 'once')), id = t; break; end
      if ~isempty(regexp(t, '^[a-z]\w*$', 'once')), id = ['MATLAB:' name ':' t]; break; end
    end
    raised(end + 1, :) = {id, s}; %#ok<AGROW>
  end
  % The memory guard's refusal: "<prefix>: the call needs ..." or, without a
  % prefix, "The call needs ...".
  for at = regexp(code, '\<requireMemory\(', 'end')
    args = call_arguments(code, at);
    assert(numel(args) == 3, '%s: requireMemory with %d arguments', files{k}, numel(args));
    prefix = regexp(args{3}, '^"(.*)"$', 'tokens', 'once');
    if strcmp(args{3}, 'nullptr')
      message = '<memory>';
    elseif ~isempty(prefix)
      message = ['<memory ' prefix{1} '>'];
    else
      error('%s: cannot tell the memory guard''s prefix %s', files{k}, args{3});
    end
    id = regexp(args{2}, '^"(MATLAB:\w+:\w+)"$', 'tokens', 'once');
    if isempty(id)
      fmt = [lits.text];  % the identifier built from the function's name
      if ~isempty(strfind(fmt, 'MATLAB:%s:outOfMemory')), id = {['MATLAB:' name ':outOfMemory']}; else id = {'?'}; end
    end
    raised(end + 1, :) = {id{1}, message}; %#ok<AGROW>
  end
  k = k + 1;
end
for s = 1:numel(kernel)
  [~, code] = cxx_literals(fileread(fullfile(root, folder, kernel{s})));
  for t = regexp(code, 'throw\s+std::\w+\(\s*"([^"]*)"', 'tokens')
    raised(end + 1, :) = {'', t{1}{1}}; %#ok<AGROW>
  end
end
end

function [listed, table] = help_errors(file)
% {identifier, message} of every entry of the help's "Errors" section. Each
% entry starts at 5 spaces of indent; deeper lines continue it; a note
% starts at "(" after two spaces or on a line of its own. Every message is
% written out whole: a note never stands for another message.
text = fileread(file);
lines = strsplit(text, "\n");
first = find(~cellfun(@isempty, regexp(lines, '^%   Errors\>', 'once')), 1);
assert(~isempty(first), [file ': no Errors section']);
table = ~isempty(strfind(lines{first}, '(identifier, message)'));
entries = {};
for k = first + 1:numel(lines)
  line = lines{k};
  if isempty(regexp(line, '^%     ', 'once')), break; end
  if isempty(regexp(line, '^%      ', 'once'))
    entries{end + 1} = {line(7:end)}; %#ok<AGROW>
  else
    entries{end}{end + 1} = strtrim(line(2:end));
  end
end
listed = struct('id', {}, 'message', {});
for e = 1:numel(entries)
  parts = entries{e};
  head = parts{1};
  id = '';
  if table
    cols = regexp(strtrim(head), '\s{2,}', 'split');
    if ~isempty(regexp(cols{1}, '^MATLAB:\w+:\w+$', 'once'))
      id = cols{1}; message = cols{2};
    else
      message = cols{1};   % no identifier; a description follows
    end
    note = strjoin(parts(2:end), ' ');
  else
    cut = regexp(head, '\s{2,}\(', 'once');
    note = '';
    if ~isempty(cut), note = head(cut:end); head = head(1:cut - 1); end
    message = strtrim(head);
    for p = 2:numel(parts)
      if ~isempty(note) || parts{p}(1) == '('
        note = [note ' ' parts{p}]; %#ok<AGROW>
      else
        message = [message ' ' parts{p}]; %#ok<AGROW>
      end
    end
    known = regexp(note, 'identifier (MATLAB:\w+:\w+)', 'tokens', 'once');
    if ~isempty(known), id = known{1}; end
  end
  needs = ' call needs [0-9.]+ [kMGTPE]B of memory but only [0-9.]+ [kMGTPE]B is available\.$';
  prefixed = regexp(message, ['^(\S+): the' needs], 'tokens', 'once');
  if ~isempty(prefixed)
    message = ['<memory ' prefixed{1} '>'];
  elseif ~isempty(regexp(message, ['^The' needs], 'once'))
    message = '<memory>';
  end
  listed(end + 1) = struct('id', id, 'message', message); %#ok<AGROW>
end
end

function key = error_key(id, message)
key = [id ' | ' message];
end

% The table's rows, for each plug-in's folder, gateway and kernel sources.
rows = {};
for line = strsplit(fileread(fullfile(fileparts(toolbox), 'plugins.tsv')), "\n")
  f = regexp(strtrim(line{1}), '\s+', 'split');
  if numel(f) == 6 && f{1}(1) ~= '#' && ~strcmp(f{1}, '*'), rows(end + 1, :) = f(1:4); end %#ok<AGROW>
end
assert(isequal(sort(rows(:, 1))', sort(names)), 'plugins.tsv read here differs from buildToolbox''s list');

root = fileparts(toolbox);
for r = 1:size(rows, 1)
  [name, folder, gateway] = rows{r, 1:3};
  kernel = {};
  if ~strcmp(rows{r, 4}, '-'), kernel = strsplit(rows{r, 4}, ','); end
  raised = gateway_errors(root, name, folder, gateway, kernel);
  assert(size(raised, 1) > 0, [name ': no error found in ' gateway]);
  [listed, withIds] = help_errors(fullfile(toolbox, [name '.m']));
  % Identifiers are compared where the help has a column of them, and for
  % the memory guard's refusal.
  helpKeys = {}; gateKeys = {}; helpMessages = {};
  for e = 1:numel(listed)
    id = listed(e).id;
    if ~withIds && ~strncmp(listed(e).message, '<memory', 7), id = ''; end
    helpKeys{end + 1} = error_key(id, listed(e).message); %#ok<AGROW>
    helpMessages{end + 1} = listed(e).message; %#ok<AGROW>
  end
  for g = 1:size(raised, 1)
    id = raised{g, 1};
    if ~withIds && ~strncmp(raised{g, 2}, '<memory', 7), id = ''; end
    gateKeys{end + 1} = error_key(id, raised{g, 2}); %#ok<AGROW>
  end
  gateKeys = unique(gateKeys);
  missing = setdiff(gateKeys, helpKeys);
  extra = setdiff(helpKeys, gateKeys);
  assert(isempty(missing), '%s: the help does not list what the gateway raises:\n  %s', name, strjoin(missing, "\n  "));
  assert(isempty(extra), '%s: the help lists what the gateway does not raise:\n  %s', name, strjoin(extra, "\n  "));
  assert(numel(unique(helpKeys)) == numel(helpKeys), '%s: the help lists an error twice', name);
  % The file's test blocks: each %!error <message$> expects, exactly, a
  % message of the list (as a pattern: metacharacters escaped, anchored at
  % the end); there is at least one, and at least one %!test.
  file = fileread(fullfile(toolbox, [name '.m']));
  expected = regexp(file, '(?m)^%!error <([^>]*)>', 'tokens');
  assert(~isempty(expected), '%s: no %%!error block expects a message of its help', name);
  assert(~isempty(regexp(file, '(?m)^%!test\s*$', 'once')), '%s: no %%!test block', name);
  for e = 1:numel(expected)
    pattern = expected{e}{1};
    assert(numel(pattern) > 1 && pattern(end) == '$', '%s: %%!error <%s> is not anchored at the end', name, pattern);
    message = regexprep(pattern(1:end - 1), '\\(.)', '$1');
    escaped = regexprep(message, '([][\\.^$*+?(){}|])', '\\$1');
    assert(strcmp(escaped, pattern(1:end - 1)), '%s: %%!error <%s> leaves a metacharacter unescaped', name, pattern);
    assert(any(strcmp(helpMessages, message)), '%s: %%!error expects "%s", which its help does not list', name, message);
  end
end
