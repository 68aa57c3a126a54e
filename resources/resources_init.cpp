// The resources are linked as object files into every program that uses this library.
