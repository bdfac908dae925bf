#pragma once
#include <QString>

// <temp>/OMDeskClient/
QString GetTempDirPath();
// <temp>/OMDeskClient/logs/
QString GetLogDirPath();
