// The shared library is the static implementation, linked whole.
