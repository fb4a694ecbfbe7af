function built = buildToolbox(outdir, names)
% buildToolbox  Compile the toolbox's plug-ins from source with this host's mex.
%
%   buildToolbox            builds all nine plug-ins into the folder of this file
%   buildToolbox(outdir)    builds them into outdir
%   buildToolbox(outdir, names)   builds only the plug-ins named in the cell array names
%   built = buildToolbox(...)     returns the names built
%   buildToolbox('-makefile', file)  writes the Makefile of the Octave package
%                                     (scripts/make-package) instead of building
%
%   In MATLAB it calls mex with the 64-bit-index API (-R2017b) and links the
%   three eigen plug-ins against MATLAB's own 64-bit-integer LAPACK
%   (-lmwlapack). In Octave it calls Octave's mex (mkoctfile --mex) and links
%   Debian's 64-bit-integer OpenBLAS statically, with its symbols kept local
%   to each plug-in, so that Octave's own 32-bit-integer LAPACK, loaded under
%   the same names, cannot be called in its place. Every build compiles C++17
%   with -ffp-contract=off (several results are fixed to the bit).
%
%   The help files (<name>.m, in this folder) must stay beside the plug-ins:
%   when outdir is another folder they are copied there.
%
%   Adding a plug-in:
%     1. Write its kernel as plain C++ in a folder of the source tree (it never
%        includes a host header) and its gateway as <folder>/<name>.cpp, which
%        includes "mexapi.h" and defines mexGateway(nlhs, plhs, nrhs, prhs).
%     2. Add a row {name, folder, needsLapack} to the table below. Every .cpp
%        file of the folder that is not another plug-in's gateway is compiled
%        in as kernel source.
%     3. Add mex_plugin(<name> ...) to <folder>/CMakeLists.txt for the tested
%        builds, and write the help file toolbox/<name>.m.
%
%   Example:
%     buildToolbox(tempdir, {'matrixMagnitude'});
%     addpath(tempdir); matrixMagnitude([3 4])
%
%   See also Contents.

plugins = {
  % name             folder          needs LAPACK
  'flowPartition',   'flow',         false
  'listSubsets',     'combinations', false
  'listMultisets',   'combinations', false
  'groupIsoFit',     'isotone',      false
  'fullSpectrum',    'spectrum',     true
  'selectSpectrum',  'spectrum',     true
  'blockSpectrum',   'spectrum',     true
  'matrixMagnitude', 'reductions',   false
  'commonFactors',   'reductions',   false
};

here = fileparts(mfilename('fullpath'));
root = fileparts(here);
hostdir = fullfile(root, 'host');
if nargin == 2 && strcmp(outdir, '-makefile')
  writePackageMakefile(names, root, plugins);
  built = plugins(:, 1)';
  return;
end
if nargin < 1 || isempty(outdir), outdir = here; end
if nargin < 2, names = plugins(:, 1)'; end
if ~exist(outdir, 'dir'), mkdir(outdir); end
isOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;

built = {};
for k = 1:numel(names)
  row = find(strcmp(plugins(:, 1), names{k}));
  if isempty(row)
    error('buildToolbox:unknown', 'buildToolbox: no plug-in named %s', names{k});
  end
  [name, folder, lapack] = plugins{row, :};
  sources = pluginSources(root, folder, name, plugins);
  sources{end + 1} = fullfile(hostdir, 'entry.cpp');
  fprintf('buildToolbox: %s\n', name);
  if isOctave
    buildOctave(name, sources, lapack, hostdir, outdir);
  else
    buildMatlab(name, sources, lapack, hostdir, outdir);
  end
  help = fullfile(here, [name '.m']);
  if exist(help, 'file') && ~strcmp(fullfile(outdir, [name '.m']), help)
    copyfile(help, outdir);
  end
  built{end + 1} = name; %#ok<AGROW>
end
end

function sources = pluginSources(root, folder, name, plugins)
% The gateway first, then every other .cpp of the folder that is not a gateway.
files = dir(fullfile(root, folder, '*.cpp'));
gateways = strcat(plugins(:, 1), '.cpp');
sources = {fullfile(root, folder, [name '.cpp'])};
for f = 1:numel(files)
  if ~any(strcmp(files(f).name, gateways))
    sources{end + 1} = fullfile(root, folder, files(f).name); %#ok<AGROW>
  end
end
end

function buildOctave(name, sources, lapack, hostdir, outdir)
flags = {'-DMEXAPI_HOST_OCTAVE', ['-I' hostdir]};
if isunix() && ~ismac()
  flags{end + 1} = ['-Wl,--version-script=' fullfile(hostdir, 'plugin.map')];
end
if lapack
  lib = '/usr/lib/x86_64-linux-gnu/openblas64-pthread/libopenblas64.a';
  if ~exist(lib, 'file')
    lib = '/usr/lib/x86_64-linux-gnu/libopenblas64.a';
  end
  if ~exist(lib, 'file')
    error('buildToolbox:lapack', ...
          'buildToolbox: 64-bit-integer OpenBLAS not found (Debian: apt-get install libopenblas64-pthread-dev)');
  end
  flags = [flags, {'-DSPECTRUM_OPENBLAS', lib, '-Wl,--exclude-libs,ALL', '-lgfortran', '-lpthread', '-lm'}];
end
old = getenv('CXXFLAGS');
cleanup = onCleanup(@() setenv('CXXFLAGS', old));
setenv('CXXFLAGS', [strtrim(mkoctfile('-p', 'CXXFLAGS')) ' -std=c++17 -ffp-contract=off']);
mex(flags{:}, '-o', fullfile(outdir, [name '.mex']), sources{:});
end

function buildMatlab(name, sources, lapack, hostdir, outdir)
% -lut: MATLAB's interrupt state (utIsInterruptPending), for Ctrl-C.
flags = {'-R2017b', '-DMEXAPI_HOST_MATLAB', ['-I' hostdir], '-outdir', outdir, '-output', name, '-lut'};
if ispc()
  flags{end + 1} = 'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise';
else
  flags{end + 1} = 'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off';
end
if lapack
  flags{end + 1} = '-lmwlapack';
  if ispc(), flags{end + 1} = '-DLAPACK_NO_UNDERSCORE'; end
end
mex(flags{:}, sources{:});
end

function writePackageMakefile(file, root, plugins)
% The package's src/Makefile: the same plug-ins and sources as above, paths
% relative to src/, built with mkoctfile --mex; the help files are put into
% inst/<arch>/, which Octave's pkg installs beside the plug-ins.
fid = fopen(file, 'w');
fprintf(fid, '# Written by buildToolbox(''-makefile'', ...): builds every plug-in with mkoctfile --mex.\n');
fprintf(fid, 'MKOCTFILE ?= mkoctfile\n');
fprintf(fid, 'ARCH := $(shell $(MKOCTFILE) -p CANONICAL_HOST_TYPE)-$(shell $(MKOCTFILE) -p API_VERSION)\n');
fprintf(fid, 'export CXXFLAGS := $(shell $(MKOCTFILE) -p CXXFLAGS) -std=c++17 -ffp-contract=off\n');
fprintf(fid, 'OPENBLAS64 ?= $(firstword $(wildcard /usr/lib/x86_64-linux-gnu/openblas64-pthread/libopenblas64.a /usr/lib/x86_64-linux-gnu/libopenblas64.a))\n');
fprintf(fid, 'LAPACK = -DSPECTRUM_OPENBLAS $(OPENBLAS64) -Wl,--exclude-libs,ALL -lgfortran -lpthread -lm\n');
fprintf(fid, 'FLAGS = -DMEXAPI_HOST_OCTAVE -Ihost -Wl,--version-script=host/plugin.map\n\n');
fprintf(fid, 'PLUGINS =%s\n\n', sprintf(' %s.mex', plugins{:, 1}));
fprintf(fid, 'all: $(PLUGINS) help\n\n');
for row = 1:size(plugins, 1)
  [name, folder, lapack] = plugins{row, :};
  sources = pluginSources(root, folder, name, plugins);
  rel = strrep(sources, [root filesep], '');
  fprintf(fid, '%s.mex:%s host/entry.cpp\n', name, sprintf(' %s', rel{:}));
  if lapack
    fprintf(fid, '\t$(MKOCTFILE) --mex $(FLAGS) -o $@ $^ $(LAPACK)\n\n');
  else
    fprintf(fid, '\t$(MKOCTFILE) --mex $(FLAGS) -o $@ $^\n\n');
  end
end
fprintf(fid, 'help:\n\tmkdir -p ../inst/$(ARCH)\n\tcp help/*.m ../inst/$(ARCH)/\n\n');
fprintf(fid, 'clean:\n\trm -f *.mex */*.o *.o\n\n.PHONY: all help clean\n');
fclose(fid);
end
