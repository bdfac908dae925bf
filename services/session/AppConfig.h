#pragma once
// The application configuration of the maker's cloud: the whole last reply of the
// configuration request as unformatted JSON text, empty until one arrived. The account logic
// writes it; readers take its content when they read it. GUI thread.
#include <QString>

inline QString g_strAppConfigText;
