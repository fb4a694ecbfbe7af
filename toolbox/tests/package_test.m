% The Octave package as a user gets it: written twice by make-package (the
% same bytes, its members in name order), and once more from a copy of the
% tree whose folders list their files in another order, staged where folders
% list them in another order than the first run's (the same bytes);
% installed with pkg into a temporary prefix, loaded, described, every
% function with its help and its page of the manual (doc <name>, on a
% terminal), and pkg test run over every test block of the help files.
here = fileparts(mfilename('fullpath'));
root = fileparts(fileparts(here));
function names = listed(folder)
% The names in a folder, in the order the folder lists them (readdir's).
[status, out] = system(sprintf('ls -f -a "%s"', folder));
assert(status == 0, out);
names = strsplit(strtrim(out), "\n");
names = names(~strcmp(names, '.') & ~strcmp(names, '..'));
end

function [copy, why] = reordered_copy(root, place, folders)
% A copy of the tree's files (those git tracks or would, without the ignored)
% in a fresh folder of place, each created after the ones that sort after
% it, or '' and why when a folder of those the package takes files from
% lists them in the same order there (of the folders with six names or more).
copy = ''; why = '';
if exist(place, 'dir') ~= 7, why = [place ': no such folder']; return; end
target = [tempname(place) '-tree'];
[status, out] = system(sprintf(['mkdir "%s" && cd "%s" && git ls-files -co --exclude-standard | LC_ALL=C sort -r | ' ...
                                'while IFS= read -r f; do [ -f "$f" ] || continue; mkdir -p "%s/$(dirname "$f")" && ' ...
                                'cp --preserve=mode "$f" "%s/$f" || exit 1; done'], target, root, target, target));
if status ~= 0, why = sprintf('%s: the copy failed: %s', place, out); system(sprintf('rm -rf "%s"', target)); return; end
compared = 0;
for f = 1:numel(folders)
  there = listed(fullfile(target, folders{f}));
  here = listed(fullfile(root, folders{f}));
  here = here(ismember(here, there));
  if numel(there) < 6, continue; end
  compared = compared + 1;
  if isequal(here, there)
    why = sprintf('%s: %s lists its files in the same order in the copy (%s)', place, folders{f}, strjoin(there, ' '));
    system(sprintf('rm -rf "%s"', target));
    return;
  end
end
if compared == 0, why = [place ': no folder of six names or more to compare']; system(sprintf('rm -rf "%s"', target)); return; end
copy = target;
end

function [stage, why] = other_order_place(place, first, names)
% A fresh folder of place for make-package's staging folder, where a folder
% lists names created in one order otherwise than in the first run's place,
% or '' and why.
stage = ''; why = '';
if exist(place, 'dir') ~= 7, why = [place ': no such folder']; return; end
probes = {[tempname(place) '-probe'], [tempname(first) '-probe']};
for q = 1:2
  [status, out] = system(sprintf('mkdir "%s" && cd "%s" && touch %s', probes{q}, probes{q}, strjoin(names, ' ')));
  if status ~= 0, why = sprintf('%s: %s', place, out); system(sprintf('rm -rf "%s" "%s"', probes{:})); return; end
end
a = listed(probes{1}); b = listed(probes{2});
system(sprintf('rm -rf "%s" "%s"', probes{:}));
if isequal(a, b)
  why = sprintf('%s lists files in the order %s does (%s)', place, first, strjoin(a, ' '));
  return;
end
stage = [tempname(place) '-stage'];
mkdir(stage);
end

tmp = tempname();
mkdir(tmp);
copy = ''; stage = '';   % the reordered run's copy of the tree and staging folder
unwind_protect
  [status, out] = system(sprintf('"%s/scripts/make-package" "%s"', root, tmp));
  assert(status == 0, out);
  lines = strsplit(strtrim(out), "\n");
  tarball = strtrim(lines{end});

  % A second run on the same commit, another minute and umask: the same bytes.
  mkdir(fullfile(tmp, 'again'));
  pause(1.1);
  [status, out] = system(sprintf('umask 077 && "%s/scripts/make-package" "%s/again"', root, tmp));
  assert(status == 0, out);
  [~, name, ext] = fileparts(tarball);
  [status, out] = system(sprintf('cmp "%s" "%s/again/%s%s"', tarball, tmp, name, ext));
  assert(status == 0, ['make-package wrote different bytes on the same commit: ' out]);

  % The members in name order, each folder's after the folder itself, as
  % tar --sort=name stores them (byte order of the names, part by part).
  [status, out] = system(sprintf('tar -tzf "%s"', tarball));
  assert(status == 0, out);
  members = strsplit(strtrim(out), "\n");
  [~, order] = sort(strrep(members, '/', char(1)));
  assert(isequal(order(:)', 1:numel(members)), 'the tarball''s members are not in name order: %s', ...
         strjoin(members, ' '));

  % A third run from a copy of the tree whose folders list their files in
  % another order, and with its staging folder where folders list them in
  % another order than where the first run staged them: the same bytes.
  % (Where these orders cannot be made to differ, the run says so and fails.)
  tmpdir = getenv('TMPDIR');
  if isempty(tmpdir), tmpdir = '/tmp'; end   % where mktemp staged the first run
  places = {'/dev/shm', tmpdir, pwd()};
  [status, gitdir] = system(sprintf('git -C "%s" rev-parse --absolute-git-dir', root));
  assert(status == 0, ['the tree is not a git checkout: ' gitdir]);
  [status, folders] = system(sprintf('"%s/scripts/plugin-table" folders', root));
  assert(status == 0, folders);
  folders = [{'.', 'host', 'toolbox', 'scripts'}, strsplit(strtrim(folders), "\n")];
  copy = '';
  tried = {};
  for p = 1:numel(places)
    [copy, why] = reordered_copy(root, places{p}, folders);
    if ~isempty(copy), break; end
    tried{end + 1} = why; %#ok<AGROW>
  end
  assert(~isempty(copy), 'no copy of the tree lists its files in another order:\n  %s', strjoin(tried, "\n  "));
  names = regexprep(members(strncmp(members, 'mextoolbox/src/spectrum/', 24)), '^.*/', '');
  names = names(~cellfun(@isempty, names));
  stage = '';
  tried = {};
  for p = 1:numel(places)
    [stage, why] = other_order_place(places{p}, tmpdir, names);
    if ~isempty(stage), break; end
    tried{end + 1} = why; %#ok<AGROW>
  end
  assert(~isempty(stage), 'no place lists files in another order than %s:\n  %s', tmpdir, strjoin(tried, "\n  "));
  printf('a copy of the tree in %s, staged in %s\n', copy, stage);
  mkdir(fullfile(tmp, 'reordered'));
  [status, out] = system(sprintf('cd "%s" && TMPDIR="%s" GIT_DIR="%s" scripts/make-package "%s/reordered"', ...
                                 copy, stage, strtrim(gitdir), tmp));
  assert(status == 0, out);
  [status, out] = system(sprintf('cmp "%s" "%s/reordered/%s%s"', tarball, tmp, name, ext));
  assert(status == 0, ['make-package wrote different bytes from a tree and a staging folder that list files in another order: ' out]);

  % Into a prefix and package lists of its own, as root too (whose installs
  % are otherwise global, into the lists every root session on the machine
  % shares).
  pkg('prefix', fullfile(tmp, 'prefix'), fullfile(tmp, 'prefix'));
  pkg('local_list', fullfile(tmp, 'octave_packages'));
  pkg('global_list', fullfile(tmp, 'octave_packages_global'));
  pkg('install', '-local', tarball);

  % Its description prints, with the commit's date, its dependency on
  % Octave and no invented address (Octave 11 prints Url and Tracker).
  text = evalc('pkg(''describe'', ''-verbose'', ''mextoolbox'')');
  disp(text);
  assert(~isempty(strfind(text, 'octave >= 7.3.0')), 'pkg describe shows no dependency on Octave 7.3');
  assert(isempty(strfind(text, 'packages.octave.org')), 'pkg describe invents an address');
  assert(~isempty(strfind(text, 'flowPartition')), 'pkg describe -verbose lists no function');
  [status, date] = system(sprintf('git -C "%s" log -1 --format=%%cs', root));
  assert(status == 0, ['no commit to date the package by: ' date]);
  % One output: the packages installed for this user and for all users
  % (root installs for all users, anyone else for themself).
  installed = pkg('list', 'mextoolbox');
  assert(numel(installed) == 1, 'pkg list shows %d packages named mextoolbox', numel(installed));
  assert(strcmp(installed{1}.date, strtrim(date)), 'the package is dated %s, its commit %s', installed{1}.date, strtrim(date));

  pkg('load', 'mextoolbox');
  % Every function of the table of plug-ins, installed with its help file
  % (the toolbox's own, test blocks included) and the package's manual beside it.
  addpath(fullfile(root, 'toolbox'), '-end');
  names = buildToolbox('-list');
  rmpath(fullfile(root, 'toolbox'));
  for k = 1:numel(names)
    w = which(names{k});
    assert(strncmp(w, tmp, numel(tmp)) && strcmp(w(end-3:end), '.mex'), [names{k} ' from ' w]);
    [d, n] = fileparts(w);
    helpfile = fullfile(d, [n '.m']);
    assert(exist(helpfile, 'file') == 2, ['no help beside ' w]);
    assert(strcmp(fileread(helpfile), fileread(fullfile(root, 'toolbox', [n '.m']))), ['the help file beside ' w ' is not the toolbox''s']);
    text = evalc(['help ' names{k}]);
    assert(~isempty(strfind(text, 'See also')), ['no See also in the help of ' names{k}]);
    assert(isempty(regexp(text, '(?m)^\s*!', 'once')), ['the help of ' names{k} ' shows its test blocks']);
    % doc <name> opens doc.info, in the function's folder, at the index
    % entry of that name: the function's node, which holds its help text.
    manual = fullfile(d, 'doc.info');
    assert(exist(manual, 'file') == 2, ['no doc.info beside ' w]);
    info = fileread(manual);
    assert(~isempty(regexp(info, ['(?m)^\* ' n ':\s+' n '\.\s+\(line \d+\)$'], 'once')), ['doc.info has no index entry of ' n]);
    node = regexp(info, ['File: doc\.info,  Node: ' n ',[^\n]*\n(.*?)\x1f'], 'tokens', 'once');
    assert(~isempty(node), ['doc.info has no node ' n]);
    h1 = regexp(fileread(helpfile), '^%([^\n]*)', 'tokens', 'once');
    assert(~isempty(strfind(node{1}, h1{1})), ['the node ' n ' of doc.info does not hold its help']);
    % And doc itself, in a session on a terminal, opens the Info reader there.
    session = sprintf('pkg(''local_list'', ''%s''); pkg load mextoolbox; doc %s', fullfile(tmp, 'octave_packages'), n);
    [status, out] = system(sprintf('python3 "%s/doc_on_terminal.py" "Info: (doc)%s," 60 "%s" --norc --quiet --no-history --eval "%s"', ...
                                   here, n, fullfile(OCTAVE_HOME, 'bin', 'octave-cli'), session));
    assert(status == 0, ['doc ' n ' does not show its page of the manual: ' out]);
  end
  [val, Z] = flowPartition(sparse([1 1 2], [2 3 3], [3 1 2], 3, 3), 1, 3);
  assert(val == 3);

  % pkg test: every help file's blocks run and pass, and only Contents.m
  % has none.
  olddir = cd(tmp);   % pkg test writes its log into the current folder
  report = evalc('pkg(''test'', ''mextoolbox'')');
  cd(olddir);
  disp(report);
  for k = 1:numel(names)
    counts = regexp(report, ['[/.]' names{k} '\.m[ .]+pass\s+(\d+)/(\d+)'], 'tokens', 'once');
    assert(~isempty(counts), ['pkg test did not run the tests of ' names{k}]);
    assert(str2double(counts{2}) > 0 && strcmp(counts{1}, counts{2}), ...
           'pkg test: %s passed %s of %s blocks', names{k}, counts{1}, counts{2});
    % As many as the help file holds (a lost %!test marker drops a block).
    [held, orphans] = help_test_blocks(fullfile(root, 'toolbox', [names{k} '.m']));
    assert(str2double(counts{2}) == held, 'pkg test ran %s blocks of %s, whose help file holds %d: %s', ...
           counts{2}, names{k}, held, strjoin(orphans, '; '));
  end
  fails = regexp(report, 'FAIL\s+(\d+)', 'tokens', 'once');
  assert(~isempty(fails) && str2double(fails{1}) == 0, 'pkg test failed');
  assert(isempty(regexpi(report, 'skip', 'once')), 'pkg test skipped tests');
  untested = regexp(fileread(fullfile(tmp, 'fntests.log')), '(?s)Files with no tests:\s*(.*)$', 'tokens', 'once');
  assert(~isempty(untested), 'pkg test''s log has no list of files without tests');
  untested = regexp(strtrim(untested{1}), '\s+', 'split');
  assert(numel(untested) == 1 && ~isempty(regexp(untested{1}, '[/\\]Contents\.m$', 'once')), ...
         ['files without tests: ' strjoin(untested, ' ')]);
  pkg('unload', 'mextoolbox');
  pkg('uninstall', 'mextoolbox');
unwind_protect_cleanup
  if ~isempty(copy), system(sprintf('rm -rf "%s"', copy)); end
  if ~isempty(stage), system(sprintf('rm -rf "%s"', stage)); end
  confirm_recursive_rmdir(false, 'local');
  rmdir(tmp, 's');
end_unwind_protect

