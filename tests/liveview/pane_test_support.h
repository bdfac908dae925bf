#pragma once
// Stand-ins for the right-hand pane's neighbours: the live-view manager, the alert player, the
// cloud playback logic, the device list, the main window and the usage events, all writing to
// one event log; plus a coloured test cell that records its selection changes.

#include "liveview_test_support.h"

#include "camera/showmgr/ICameraShowMgr.h"
#include "services/stores/CameraGroupMgr.h"
#include "liveview/page/GroupCellSelection.h"
#include "liveview/page/UICameraShowMainWidget.h"
#include "liveview/pane/UIVideoShowMainWidget.h"
#include "liveview/pane/VideoShowPaneUsage.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IUIMain.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/NullDeviceList.h"
#include "shell/interface/IUIVQVideoShowAlertMsg.h"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <set>

#include <string>
#include <vector>

using EventLog = std::vector<std::string>;
inline EventLog g_paneEvents;

// The live-view manager as the pane sees it. Closing with views open returns the pane to the
// welcome page and leaves full screen, as the real manager does.
struct CPaneFakeShowMgr : ICameraShowMgr {
    int mode = 0;
    int pauseAll = 0;
    int movePopups = 0;
    void NotifyUserActivity(bool) override {}
    void DealKeyPress(int, bool) override {}
    void DealMouseMove(int, int) override {}
    void ToggleInfoOverlay() override {}
    bool CanCloseCameraShow() override { return true; }
    void CloseAllCameraShow(bool keepPage) override {
        g_paneEvents.push_back(keepPage ? "closeall(keep)" : "closeall");
        if (mode == 0) return;
        mode = 0;
        if (keepPage) return;
        if (auto* pane = QueryInterface<IUIVQVideoShowMain>(GetInterfaceMgr())) pane->SetPage(0);
        auto* page = QueryInterface<IUIVQCameraVideoShowMain>(GetInterfaceMgr());
        if (page && page->IsFullScreen()) page->SetFullScreen(false);
    }
    void CloseAllOnAppExit() override {}
    void SetMainWindowHidden(bool) override {}
    void SuspendAllCameraShow() override {}
    int GetShowMode() const override { return mode; }
    void PauseAllCameraShow() override {
        ++pauseAll;
        g_paneEvents.push_back("pauseall");
    }
    void MovePopupWidgets() override { ++movePopups; }
};
inline CPaneFakeShowMgr g_paneShowMgr;
inline ICameraShowMgr* ProvidePaneShowMgr() { return &g_paneShowMgr; }

struct CPaneFakeAlert : IUIVQVideoShowAlertMsg {
    void ClearAlertMsg() override {}
    void StopAlertMsgVideo() override { g_paneEvents.push_back("stopalert"); }
};

struct CPaneFakeCloud : ILogicCameraShowCloudStorage {
    void OnCheckPinCodeResult(QString, bool, bool, int) override {}
    void StopCloudPlay() override { g_paneEvents.push_back("stopcloud"); }
    void UpdateServiceState(QString, int, QString) override {}
};

struct CPaneFakeUsage : IVideoShowPaneUsage {
    void SendAlertMsgWatch() override { g_paneEvents.push_back("alertwatch"); }
};

struct CPaneFakeMain : omdtest::FakeMainUi {
    bool shown = true;
    int page = 1;
    int GetCurrentPage() override { return page; }
    bool IsMainWindowShown() override { return shown; }
};

struct CPaneFakeDeviceList : NullDeviceList {
    bool SelectDeviceByIdChecked(bool, QString, bool, bool) override { return true; }
    void ClearSelection() override { g_paneEvents.push_back("clearselection"); }
};

// A grid cell stand-in: a plain coloured widget that records its selection changes.
class CTestCell : public QWidget, public ICameraShowGroupCellSelection {
public:
    CTestCell(QWidget* parent, QColor colour, QString name) : QWidget(parent), m_colour(colour) {
        setObjectName(name);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    void OnGroupCellSelected(bool selected, bool focus) override {
        calls.push_back(std::string(selected ? "gained" : "lost") + (focus ? "+focus" : ""));
    }
    std::vector<std::string> calls;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

// The pane inside a fake main window whose lookup reaches the pane and the stand-ins.
struct PaneFixture {
    CFakeMainWindow window;
    CUIVideoShowMainWidget* pane = nullptr;
    CPaneFakeAlert alert;
    CPaneFakeCloud cloud;
    CPaneFakeUsage usage;
    CPaneFakeMain mainWindow;
    CPaneFakeDeviceList deviceList;

    PaneFixture() {
        g_paneEvents.clear();
        g_paneShowMgr = CPaneFakeShowMgr();
        SetCameraShowMgrProvider(&ProvidePaneShowMgr);
        SetVideoShowPaneUsage(&usage);
        pane = new CUIVideoShowMainWidget(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane);
        window.resize(806, 603);
        window.interfaces[14] = pane->GetInterface(14);
        window.interfaces[15] = pane->GetInterface(15);
        window.interfaces[16] = &alert;
        window.interfaces[19] = &cloud;
        window.interfaces[13] = &mainWindow;
        window.interfaces[12] = &deviceList;
    }
    ~PaneFixture() {
        SetCameraShowMgrProvider(nullptr);
        SetVideoShowPaneUsage(nullptr);
    }
    CUICameraShowMainWidget* Page() { return pane->LiveViewPage(); }
    IUIVQCameraVideoShowMain* Page15() { return static_cast<IUIVQCameraVideoShowMain*>(Page()); }
};

inline STRU_CAMERA_GROUP MakeGroup(int gridType, const QString& name = "Garden") {
    STRU_CAMERA_GROUP group;
    group.id = 1;
    group.name = name;
    group.gridType = gridType;
    return group;
}

// (row, column) of a widget in a grid layout, (-1, -1) when it is not there.
inline std::pair<int, int> GridPosition(QGridLayout* grid, QWidget* w) {
    const int index = grid->indexOf(w);
    if (index < 0) return {-1, -1};
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return {row, column};
}
