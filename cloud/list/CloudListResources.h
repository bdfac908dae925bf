#pragma once
// Registers the pictures of the cloud download list and the cloud camera list (compiled into
// the library) once per process.
void InitCloudListResources();
