function built = buildToolbox(outdir, names)
% buildToolbox  Compile the toolbox's plug-ins from source with this host's mex.
%
%   buildToolbox            builds every plug-in of the table (plugins.tsv) made for
%                           this platform into the folder of this file
%   buildToolbox(outdir)    builds them into outdir
%   buildToolbox(outdir, names)   builds only the plug-ins named in the cell array names
%   built = buildToolbox(...)     returns the names built
%   buildToolbox('-makefile', file)  writes the Makefile of the Octave package
%                                     (scripts/make-package) instead of building
%
%   In MATLAB it calls mex with the 64-bit-index API (-R2017b) and links the
%   three eigen plug-ins against MATLAB's own 64-bit-integer LAPACK
%   (-lmwlapack); mex gives each plug-in the extension of the platform
%   (mexext): mexa64 on Linux, mexw64 on Windows, mexmaci64 on an Intel Mac
%   and mexmaca64 on Apple silicon, whose native MATLAB (R2023b on) loads
%   only mexmaca64. In Octave it calls Octave's mex (mkoctfile --mex) and links
%   Debian's 64-bit-integer OpenBLAS (OpenMP variant, whose parallel regions
%   run on the plug-in's own threads) statically, with its symbols kept local
%   to each plug-in, so that Octave's own 32-bit-integer LAPACK, loaded under
%   the same names, cannot be called in its place. Every build compiles C++17
%   without floating-point contraction (several results are fixed to the
%   bit): -ffp-contract=off, or /fp:strict with Visual Studio.
%
%   The help files (<name>.m, in this folder) must stay beside the plug-ins:
%   when outdir is another folder they are copied there.
%
%   Adding a plug-in:
%     1. Its folder in the source tree: the kernel as plain C++ (it never
%        includes a host header) and the gateway <name>.cpp, which includes
%        "mexapi.h" and defines mexGateway(nlhs, plhs, nrhs, prhs).
%     2. Its row in plugins.tsv, at the top of the tree: name, folder,
%        gateway, kernel sources, platforms, whether it needs LAPACK. This
%        script, the package, the CMake builds, the fuzzers and the cross
%        builds all read this table; a source it names that does not exist
%        is an error.
%     3. Its help file toolbox/<name>.m, and its line in Contents.m.
%   Nothing else is needed to build it, with this script or with CMake. The
%   source tree's own checks want more, and name what is missing: its tests
%   (<folder>/CMakeLists.txt, and <folder>/tests/<name>_gateway_test.cpp for
%   Windows), its fuzz profile fuzz/targets/<name>.cpp (ARCHITECTURE.md).
%
%   names = buildToolbox('-list')  returns the names of the table's plug-ins.
%
%   Example:
%     buildToolbox(tempdir, {'matrixMagnitude'});
%     addpath(tempdir); matrixMagnitude([3 4])
%
%   See also Contents.

here = fileparts(mfilename('fullpath'));
root = fileparts(here);
hostdir = fullfile(root, 'host');
[plugins, hostSources] = readPluginTable(root);
if nargin == 1 && strcmp(outdir, '-list')
  built = plugins(:, 1)';
  return;
end
if nargin == 2 && strcmp(outdir, '-makefile')
  writePackageMakefile(names, root, plugins, hostSources);
  built = plugins(:, 1)';
  return;
end
platform = thisPlatform();
if nargin < 1 || isempty(outdir), outdir = here; end
if nargin < 2
  names = {};
  for row = 1:size(plugins, 1)
    if any(strcmp(plugins{row, 5}, platform))
      names{end + 1} = plugins{row, 1}; %#ok<AGROW>
    else
      fprintf('buildToolbox: %s is not built for %s (plugins.tsv)\n', plugins{row, 1}, platform);
    end
  end
end
if ~exist(outdir, 'dir'), mkdir(outdir); end
isOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;

built = {};
for k = 1:numel(names)
  row = find(strcmp(plugins(:, 1), names{k}));
  if isempty(row)
    error('buildToolbox:unknown', 'buildToolbox: no plug-in named %s', names{k});
  end
  [name, folder, gateway, kernel, platforms, lapack] = plugins{row, :};
  if ~any(strcmp(platforms, platform))
    error('buildToolbox:platform', 'buildToolbox: %s is not built for %s (plugins.tsv)', name, platform);
  end
  sources = [pluginSources(root, folder, gateway, kernel), hostSources];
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

function sources = pluginSources(root, folder, gateway, kernel)
% The gateway first, then the kernel sources, as the table lists them.
sources = [{fullfile(root, folder, gateway)}, inFolder(root, folder, kernel)];
end

function paths = inFolder(root, folder, files)
paths = cell(1, numel(files));
for k = 1:numel(files)
  paths{k} = fullfile(root, folder, files{k});
end
end

function [plugins, hostSources] = readPluginTable(root)
% plugins.tsv: one row per plug-in (name, folder, gateway, kernel sources,
% platforms, lapack), blank-separated columns, comma-separated items; the row
% named * lists the host sources of every plug-in. Rows {name, folder,
% gateway, {kernel}, {platforms}, needsLapack}; every file must exist.
file = fullfile(root, 'plugins.tsv');
fid = fopen(file, 'r');
if fid < 0
  error('buildToolbox:table', 'buildToolbox: the table of plug-ins %s cannot be read', file);
end
text = fread(fid, Inf, '*char')';
fclose(fid);
lines = regexp(text, '\r?\n', 'split');
plugins = cell(0, 6);
hostSources = [];
for k = 1:numel(lines)
  line = strtrim(lines{k});
  if isempty(line) || line(1) == '#', continue; end
  where = sprintf('%s:%d', file, k);
  f = regexp(line, '\s+', 'split');
  if numel(f) ~= 6
    error('buildToolbox:table', '%s: %d columns, not 6 (name folder gateway kernel platforms lapack)', where, numel(f));
  end
  [name, folder, gateway] = f{1:3};
  if ~exist(fullfile(root, folder), 'dir')
    error('buildToolbox:table', '%s: %s: folder %s does not exist', where, name, fullfile(root, folder));
  end
  kernel = {};
  if ~strcmp(f{4}, '-'), kernel = regexp(f{4}, ',', 'split'); end
  for s = 1:numel(kernel)
    mustExist(where, name, 'source', fullfile(root, folder, kernel{s}));
  end
  if strcmp(name, '*')
    hostSources = inFolder(root, folder, kernel);
    continue;
  end
  if any(strcmp(plugins(:, 1), name))
    error('buildToolbox:table', '%s: %s has a second row', where, name);
  end
  mustExist(where, name, 'gateway', fullfile(root, folder, gateway));
  mustExist(where, name, 'help file', fullfile(root, 'toolbox', [name '.m']));
  platforms = regexp(f{5}, ',', 'split');
  if ~all(ismember(platforms, {'linux', 'macos', 'windows'}))
    error('buildToolbox:table', '%s: %s: platforms %s are not among linux, macos, windows', where, name, f{5});
  end
  if ~any(strcmp(f{6}, {'yes', 'no'}))
    error('buildToolbox:table', '%s: %s: lapack is ''%s'', not yes or no', where, name, f{6});
  end
  plugins(end + 1, :) = {name, folder, gateway, kernel, platforms, strcmp(f{6}, 'yes')}; %#ok<AGROW>
end
if ~iscell(hostSources)
  error('buildToolbox:table', 'buildToolbox: %s has no row * (the host sources of every plug-in)', file);
end
end

function mustExist(where, name, what, path)
if exist(path, 'file') ~= 2
  error('buildToolbox:table', '%s: %s: %s %s does not exist', where, name, what, path);
end
end

function platform = thisPlatform()
if ispc()
  platform = 'windows';
elseif ismac()
  platform = 'macos';
else
  platform = 'linux';
end
end

function flags = cxxFlags()
% The language and code-generation flags of every g++/clang build made here
% (Octave, MATLAB on Linux and macOS, the package's Makefile): results are
% fixed to the bit, so no contraction into fused multiply-adds. The CMake
% builds set the same in cmake/BuildFlags.cmake.
flags = '-std=c++17 -ffp-contract=off -fno-fast-math';
end

function buildOctave(name, sources, lapack, hostdir, outdir)
flags = {'-DMEXAPI_HOST_OCTAVE', ['-I' hostdir]};
if isunix() && ~ismac()
  flags{end + 1} = ['-Wl,--version-script=' fullfile(hostdir, 'plugin-octave.map')];
end
if lapack
  % The OpenMP variant: its parallel regions run on the plug-in's own
  % threads (spectrum/threads/); the pthread variant would start a
  % pool of its own at load.
  lib = ['/usr/lib/' strtok(computer(), '-') '-linux-gnu/openblas64-openmp/libopenblas64.a'];  % x86_64, aarch64
  if ~exist(lib, 'file')
    error('buildToolbox:lapack', ...
          'buildToolbox: 64-bit-integer OpenBLAS not found (Debian: apt-get install libopenblas64-openmp-dev)');
  end
  flags = [flags, {'-DSPECTRUM_OPENBLAS', lib, '-Wl,--exclude-libs,ALL', '-lgfortran', '-lpthread', '-lm'}];
end
old = getenv('CXXFLAGS');
cleanup = onCleanup(@() setenv('CXXFLAGS', old));
setenv('CXXFLAGS', [strtrim(mkoctfile('-p', 'CXXFLAGS')) ' ' cxxFlags()]);
mex(flags{:}, '-o', fullfile(outdir, [name '.mex']), sources{:});
end

function buildMatlab(name, sources, lapack, hostdir, outdir)
% -lut: MATLAB's interrupt state (utIsInterruptPending), for Ctrl-C.
flags = {'-R2017b', '-DMEXAPI_HOST_MATLAB', ['-I' hostdir], '-outdir', outdir, '-output', name, '-lut'};
if ispc() && ~usesMinGW()
  % /fp:strict: Visual Studio before 2022 contracts into fused multiply-adds
  % under /fp:precise.
  flags{end + 1} = 'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:strict';
else
  flags{end + 1} = ['CXXFLAGS=$CXXFLAGS ' cxxFlags()];
end
if lapack
  flags{end + 1} = '-lmwlapack';
  if ispc(), flags{end + 1} = '-DLAPACK_NO_UNDERSCORE'; end
end
mex(flags{:}, sources{:});
end

function yes = usesMinGW()
% MATLAB's mex on Windows may be set up with MinGW-w64 instead of Visual Studio.
config = mex.getCompilerConfigurations('C++', 'Selected');
yes = ~isempty(config) && ~isempty(strfind(lower(config(1).ShortName), 'mingw'));
end

function writePackageMakefile(file, root, plugins, hostSources)
% The package's src/Makefile: the same plug-ins and sources as above, paths
% relative to src/, built with mkoctfile --mex; the help files (and the
% package's manual, doc.info) are put into inst/<arch>/, which Octave's pkg
% installs beside the plug-ins.
fid = fopen(file, 'w');
fprintf(fid, '# Written by buildToolbox(''-makefile'', ...): builds every plug-in with mkoctfile --mex.\n');
fprintf(fid, 'MKOCTFILE ?= mkoctfile\n');
fprintf(fid, 'ARCH := $(shell $(MKOCTFILE) -p CANONICAL_HOST_TYPE)-$(shell $(MKOCTFILE) -p API_VERSION)\n');
fprintf(fid, 'export CXXFLAGS := $(shell $(MKOCTFILE) -p CXXFLAGS) %s\n', cxxFlags());
fprintf(fid, 'MULTIARCH := $(shell $(MKOCTFILE) -p CANONICAL_HOST_TYPE | cut -d- -f1)-linux-gnu\n');
fprintf(fid, 'OPENBLAS64 ?= $(firstword $(wildcard /usr/lib/$(MULTIARCH)/openblas64-openmp/libopenblas64.a /usr/lib/$(MULTIARCH)/libopenblas64.a))\n');
fprintf(fid, 'LAPACK = -DSPECTRUM_OPENBLAS $(OPENBLAS64) -Wl,--exclude-libs,ALL -lgfortran -lpthread -lm\n');
fprintf(fid, 'FLAGS = -DMEXAPI_HOST_OCTAVE -Ihost -Wl,--version-script=host/plugin-octave.map\n\n');
fprintf(fid, 'PLUGINS =%s\n\n', sprintf(' %s.mex', plugins{:, 1}));
fprintf(fid, 'all: $(PLUGINS) help\n\n');
for row = 1:size(plugins, 1)
  [name, folder, gateway, kernel, ~, lapack] = plugins{row, :};
  sources = [pluginSources(root, folder, gateway, kernel), hostSources];
  rel = strrep(sources, [root filesep], '');
  fprintf(fid, '%s.mex:%s\n', name, sprintf(' %s', rel{:}));
  if lapack
    fprintf(fid, '\t$(MKOCTFILE) --mex $(FLAGS) -o $@ $^ $(LAPACK)\n\n');
  else
    fprintf(fid, '\t$(MKOCTFILE) --mex $(FLAGS) -o $@ $^\n\n');
  end
end
fprintf(fid, 'help:\n\tmkdir -p ../inst/$(ARCH)\n\tcp help/* ../inst/$(ARCH)/\n\n');
fprintf(fid, 'clean:\n\trm -f *.mex */*/*.o */*.o *.o\n\n.PHONY: all help clean\n');
fclose(fid);
end
