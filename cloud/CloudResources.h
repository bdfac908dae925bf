#pragma once
// Registers the cloud playback page's pictures (compiled into the library) once per process.
// Every widget of the page that uses them calls this in its constructor.
void InitCloudResources();
