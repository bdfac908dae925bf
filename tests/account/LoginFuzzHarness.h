#pragma once
// What the sign-in fuzz targets share: LoginFuzzHarness (AccountTestSupport.h), an offscreen
// application over a data folder of its own, the sign-in logic and doubles of the windows and
// usage it reports to. Made once per process.
#include "AccountTestSupport.h"
