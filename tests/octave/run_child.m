function [out, wall] = run_child(octave, code, setting, varargin)
% [out, wall] = run_child(octave, code, setting, ...): runs `code` in a child
% octave-cli under `setting` and a time limit, and returns what the child
% printed (its errors included) and the seconds the whole child took, its
% start and exit included.
%
%   octave    the octave-cli to start (plugins_for_child gives it)
%   code      what the child runs; it must print "exiting" at its end
%   setting   shell commands run before the child starts, in the shell that
%             then becomes it: variables (export X=1), limits (ulimit -v N);
%             'true' for none. The messages name it.
%
% Options, as name and value:
%   'env'     shell commands run before the setting and not named in the
%             messages (variables every row of a test sets)
%   'user'    a prefix that runs the child as another user (process_limit
%             gives it; '' for this one)
%   'limit'   seconds before the child is killed (SIGKILL; default 120)
%   'script'  true: `code` is written to a script file the child runs (code
%             with double quotes, or with functions of its own: 1; first),
%             false (the default): it is passed with --eval
%
% The child starts in an empty folder (a script lying in /tmp would shadow a
% function it calls). An error, naming the setting, where the child was
% killed at the limit, ended with a status other than 0, or did not get to
% print "exiting".
opts = struct('env', '', 'user', '', 'limit', 120, 'script', false);
for k = 1:2:numel(varargin)
  assert(isfield(opts, varargin{k}), 'run_child: no option %s', varargin{k});
  opts.(varargin{k}) = varargin{k + 1};
end
quiet = tempname();
mkdir(quiet);
removeQuiet = onCleanup(@() remove_folder(quiet));
if opts.script
  script = [tempname() '.m'];
  fid = fopen(script, 'w');
  fputs(fid, code);
  fclose(fid);
  removeScript = onCleanup(@() delete(script));
  what = ['"' script '"'];
else
  what = ['--eval "' code '"'];
end
shell = setting;
if ~isempty(opts.env), shell = [opts.env '; ' setting]; end
line = sprintf('%s; cd "%s" && exec %stimeout -s KILL %d "%s" --norc --quiet --no-history --no-window-system %s', ...
               shell, quiet, opts.user, opts.limit, octave, what);
t0 = tic;
[status, out] = system(['bash -c ''' strrep(line, '''', '''\''''') ''' 2>&1']);
wall = toc(t0);
assert(status ~= 137, 'under "%s" the child did not finish within %d s:\n%s', setting, opts.limit, out);
assert(status == 0, 'under "%s" the child failed (status %d):\n%s', setting, status, out);
assert(~isempty(strfind(out, 'exiting')), 'under "%s" the child did not get to its exit:\n%s', setting, out);
end

function remove_folder(folder)
confirm_recursive_rmdir(false, 'local');
[~] = rmdir(folder, 's');
end
