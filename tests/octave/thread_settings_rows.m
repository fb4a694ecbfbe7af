function rows = thread_settings_rows(many, large, procLimit, limitedUser)
% The settings the eigen plug-ins' thread tests run a child under, a row
% each: the shell lines that set it, the order of the child's calls, its
% repeated calls, and the child's user ('' for the caller's). `many` is the
% count forced in most rows, `large` that of the rows of large teams;
% procLimit and limitedUser come from process_limit. Run by
% spectrum/tests/threads_settings_test.m, timed against one thread by
% bench/spectrum_threads_rows.m.
  forced = @(k) sprintf('export MEXTOOLBOX_LAPACK_THREADS=%d', k);
  rows = {
    % setting                                                         order  repeats  child's user
    forced(many),                                                      1000,  0,       ''
    [forced(large) '; export OMP_ADAPTIVE=1'],                         1500,  100,     ''
    [forced(large) '; ulimit -s 500000; ulimit -v 4000000'],           1500,  0,       ''
    [forced(large) '; ulimit -d 1500000'],                             1500,  0,       ''
    [forced(many) '; export OMP_DYNAMIC=true'],                        1000,  0,       ''
    [forced(many) '; export OMP_WAIT_POLICY=PASSIVE'],                 1000,  0,       ''
    [forced(many) '; export OMP_WAIT_POLICY=ACTIVE GOMP_SPINCOUNT=infinite'], 1000, 0, ''
    [forced(many) '; export GOMP_SPINCOUNT=0'],                        1000,  0,       ''
    [forced(many) '; export OMP_THREAD_LIMIT=2'],                      1000,  0,       ''
    'export OMP_PROC_BIND=true OMP_PLACES=cores',                      1000,  0,       ''
    [forced(many) '; export ROW_OPENBLAS_NUM_THREADS=3'],              1000,  0,       ''
    [forced(many) '; export OMP_NUM_THREADS=4,2'],                     1000,  0,       ''
    'export OMP_NUM_THREADS=3',                                        1000,  0,       ''
    [forced(many) '; ulimit -v 2000000'],                              1000,  0,       ''
    [forced(many) '; ulimit -s unlimited'],                            1000,  0,       ''
    [forced(many) '; ulimit -v 2000000; ' procLimit],                  1000,  0,       limitedUser
  };
end
