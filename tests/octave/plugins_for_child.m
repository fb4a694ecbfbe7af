function [dir, octave, cleanup] = plugins_for_child(names)
% [dir, octave, cleanup] = plugins_for_child(names): the folder a child
% octave-cli loads the named plug-ins from, and the octave-cli to start.
% As root a child may run as nobody, who cannot read a build folder below a
% private directory: the plug-ins are then copied into a fresh folder that
% anyone can read, removed when `cleanup` goes (keep it until the children
% are done).
files = cellfun(@(n) file_in_loadpath([n '.mex']), names, 'UniformOutput', false);
assert(all(cellfun(@ischar, files)), 'plug-ins not found on the path');
dir = fileparts(files{1});
octave = fullfile(OCTAVE_HOME, 'bin', 'octave-cli');
if ~exist(octave, 'file'), octave = 'octave-cli'; end
cleanup = [];
[status, out] = system('id -u');
if status == 0 && str2double(out) == 0
  shared = tempname();
  mkdir(shared);
  for k = 1:numel(files), copyfile(files{k}, shared); end
  system(sprintf('chmod 755 "%s" && chmod 644 "%s"/*.mex', shared, shared));
  dir = shared;
  cleanup = onCleanup(@() system(sprintf('rm -rf "%s"', shared)));
end
end
