function [count, orphans] = help_test_blocks(file)
% [count, orphans] = help_test_blocks(file): the test blocks a help file
% holds, read from its lines without Octave's test runner, so that a runner
% that ran fewer can be caught. Octave's runner starts a block at each line
% "%!<keyword>" and gives it the "%! ..." lines below; a block whose marker
% is gone leaves its lines to the block above it, or, before the first
% marker, to none, and where those do not run them the block is dropped
% without a word. So count is the number of markers of blocks that count as
% tests (%!test, %!xtest, %!testif, %!assert, %!fail, %!error, %!warning)
% plus one for each run of lines that no block runs: lines before the first
% marker, lines below a comment (%!#), %!demo or %!endfunction, and lines
% below the one statement of an %!error or %!warning block (on its marker
% line or the first line below it, with its "..." continuations; the
% statement raises, and nothing after it runs). orphans says where each such
% run is.
counted = {'test', 'xtest', 'testif', 'assert', 'fail', 'error', 'warning'};
lines = regexp(fileread(file), '\r?\n', 'split');
count = 0;
orphans = {};
marker = 0;        % the line of the block's marker; 0 before the first
kind = '';         % its keyword ('' for a comment)
state = 'none';    % 'all': the block runs all its lines; 'none': none of them;
                   % 'first': its statement is still to come; 'open': its
                   % statement goes on; 'done': its statement has ended
run = [];          % lines of the current run that no block runs
for k = 1:numel(lines)
  line = lines{k};
  if ~strncmp(line, '%!', 2), continue; end
  rest = line(3:end);
  if isempty(rest) || isspace(rest(1))
    code = strtrim(rest);
    if isempty(code), continue; end
    switch state
      case 'first', state = continued(code);
      case 'open', state = continued(code);
      case {'done', 'none'}, run(end + 1) = k; %#ok<AGROW>
    end
    continue;
  end
  [count, orphans] = close_run(run, marker, kind, count, orphans);
  run = [];
  marker = k;
  kind = regexp(rest, '^[A-Za-z]*', 'match', 'once');
  if any(strcmp(kind, counted)), count = count + 1; end
  switch kind
    case {'error', 'warning'}
      % Its code follows the expected message (<pattern>) or identifier.
      code = strtrim(regexprep(rest(numel(kind) + 1:end), '^\s*(<.*?>|id=\S+)', '', 'once'));
      if isempty(code), state = 'first'; else state = continued(code); end
    case {'', 'demo', 'endfunction'}
      state = 'none';
    otherwise
      state = 'all';
  end
end
[count, orphans] = close_run(run, marker, kind, count, orphans);
end

function state = continued(code)
% The state after a line of an %!error or %!warning block's statement.
if numel(code) >= 3 && strcmp(code(end - 2:end), '...'), state = 'open'; else state = 'done'; end
end

function [count, orphans] = close_run(run, marker, kind, count, orphans)
if isempty(run), return; end
if marker == 0
  where = 'before the first block';
elseif any(strcmp(kind, {'error', 'warning'}))
  where = sprintf('below the statement of the %%!%s block of line %d', kind, marker);
elseif isempty(kind)
  where = sprintf('below the comment of line %d', marker);
else
  where = sprintf('in the %%!%s block of line %d', kind, marker);
end
orphans{end + 1} = sprintf('lines %d-%d, %s, run in no block (a lost %%!test marker?)', run(1), run(end), where);
count = count + 1;
end
