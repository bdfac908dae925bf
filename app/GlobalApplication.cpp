#include "app/GlobalApplication.h"

#include "shell/interface/IVQInterface.h"

#include <QWidget>

QWidget* g_pMainWindow = nullptr;

CGlobalApplication::CGlobalApplication(int& argc, char** argv) : QApplication(argc, argv) {}

CGlobalApplication::~CGlobalApplication() = default;

IVQInterfaceMgr* GetInterfaceMgr() { return dynamic_cast<IVQInterfaceMgr*>(g_pMainWindow); }
