// Keeps a binding library non-empty on a platform where it has no file of its own.
