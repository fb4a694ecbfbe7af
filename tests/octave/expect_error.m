function expect_error(f, message, identifier)
  % expect_error(f, message [, identifier]): calling f must raise an error
  % whose message is exactly message (after Octave's "name: " prefix, if any)
  % and, when given, whose identifier is exactly identifier.
  try
    f();
  catch err
    msg = err.message;
    if ~strcmp(msg, message)
      % Octave puts the plug-in's name in front of a MEX error.
      k = strfind(msg, ': ');
      if isempty(k) || ~strcmp(msg(k(1)+2:end), message)
        error('expect_error:message', 'expected error "%s", got "%s"', message, msg);
      end
    end
    if nargin > 2 && ~strcmp(err.identifier, identifier)
      error('expect_error:identifier', 'expected identifier "%s", got "%s"', identifier, err.identifier);
    end
    return;
  end
  error('expect_error:none', 'expected error "%s", but the call succeeded', message);
end
