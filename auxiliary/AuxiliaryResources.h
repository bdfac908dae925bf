#pragma once
// Registers the pictures of the feedback, settings and advertising windows (compiled into the
// library) once per process. Each of those windows calls this in its constructor.
void InitAuxiliaryResources();
