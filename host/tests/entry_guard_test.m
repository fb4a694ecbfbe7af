% A standard exception inside a plug-in becomes an Octave error with its
% text, and the session goes on.
expect_error(@() probe(3), 'overflow in probe');
expect_error(@() probe(1), 'probe failed');
try
  probe(2);
  error('no error raised');
catch err
  assert(strcmp(err.identifier, 'probe:withId'), err.identifier);
  assert(~isempty(strfind(err.message, 'value 7')), err.message);
end
[a, b] = probe(0);
assert(a == 0 && b == 1);
r = probe(7, 1, 2);
assert(isequal(r, [1 3]));
