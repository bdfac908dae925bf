#pragma once
// Registers the live view's pictures (compiled into the library) once per process. Every
// widget of the live view that uses them calls this in its constructor.
void InitLiveViewResources();
