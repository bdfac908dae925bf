#pragma once
// Registers the purchase pages' pictures (compiled into the library) once per process.
void InitCloudBuyResources();
