#pragma once
#include <QApplication>

class IVQInterfaceMgr;
class QWidget;

// The process's application object.
class CGlobalApplication : public QApplication {
    Q_OBJECT
public:
    CGlobalApplication(int& argc, char** argv);
    ~CGlobalApplication() override;
};

// The one main window while it exists (set by main right after construction,
// cleared right after deletion).
extern QWidget* g_pMainWindow;
// The main window's lookup of interfaces by number, or null while there is no main window.
IVQInterfaceMgr* GetInterfaceMgr();
