function t = best_time(f, repeats)
% best_time  The shortest of repeats timed calls of f, in seconds (the
% Octave benchmark scripts share it).
  t = Inf;
  for r = 1:repeats
    tic; f(); t = min(t, toc);
  end
end
