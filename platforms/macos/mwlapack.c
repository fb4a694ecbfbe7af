/* The stand-in libmwlapack.dylib the macOS plug-ins are linked against: the
 * two routines under the names MATLAB's own libmwlapack.dylib exports
 * (Fortran names with the trailing underscore, 64-bit integers), and its
 * install name, @rpath/libmwlapack.dylib. Nothing runs on macOS here, so it
 * only gives the linker the names to bind; the bodies are never called. */
void dsyevd_(void) {}
void dsyevx_(void) {}
