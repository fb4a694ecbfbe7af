function [limit, prefix] = process_limit()
% [limit, prefix] = process_limit(): the shell command that sets a child's
% process limit (RLIMIT_NPROC, `ulimit -u`) to what the child's user runs
% now plus eight, which is what the child itself needs without threads, and
% the prefix that runs the child as that user. The limit binds users other
% than root, so as root the child runs as nobody (through setpriv; its
% plug-ins come from plugins_for_child, whose copies nobody can read).
% RLIMIT_NPROC counts every task of the user: other work on the machine may
% run as nobody too (a fixed limit of 8 failed whenever it did), and the
% tests that use this run alone. The kernel counts the user's tasks in every
% PID namespace and /proc here shows this one's only, so two such runs of
% one user in separate namespaces can trip each other.
[status, out] = system('id -u');
user = '$(id -u)';
prefix = '';
if status == 0 && str2double(out) == 0
  [status, ~] = system('command -v setpriv >/dev/null');
  assert(status == 0, 'setpriv is needed to run a child as a user that RLIMIT_NPROC applies to');
  user = 'nobody';
  prefix = 'setpriv --reuid=nobody --regid=nogroup --clear-groups ';
end
limit = ['ulimit -u $(( $(find /proc/[0-9]*/task -mindepth 1 -maxdepth 1 -user ' user ...
         ' 2>/dev/null | wc -l) + 8 ))'];
end
