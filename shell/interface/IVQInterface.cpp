/*
 * Defines the main-window pointer and casts it to the interface lookup.
 */
#include "shell/interface/IVQInterface.h"

#include <QObject>

QObject* g_pMainWindow = nullptr;

IVQInterfaceMgr* GetInterfaceMgr() { return dynamic_cast<IVQInterfaceMgr*>(g_pMainWindow); }
