// The object that carries the test programs' precompiled header (TestPch.h); nothing of its own.
