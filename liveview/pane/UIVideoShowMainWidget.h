#pragma once
// The right-hand pane of the signed-in main frame: a stack of six pages of which one is shown
// (0 welcome, 1 live view, 2 alert video, 3 cloud playback, 4 cloud-storage purchase, 5 add
// camera). Switching the page stops what the page being left was doing; the pane also goes
// full screen by leaving the main frame as a window of its own and comes back into its place.
// Interface 14 (IUIVQVideoShowMain), and the door through which the main frame resolves the
// numbers of the pages it holds. GUI thread only.

#include "shell/chrome/FramelessChrome.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include <memory>

class CUICameraShowMainWidget;
class CUICloudStorageBuyMain;
class CUIBindDeviceMain;
struct AlertPlayerPage;
class IUIVQCloudStorageWatch;

namespace Ui {
class CUIVideoShowMainWidget;
}

class CUIVideoShowMainWidget : public CWidgetBottomRightTransparent, public IUIVQVideoShowMain {
    Q_OBJECT
public:
    explicit CUIVideoShowMainWidget(QWidget* parent = nullptr);
    ~CUIVideoShowMainWidget() override;

    // IUIVQVideoShowMain
    QWidget* GetWidget() override { return this; }
    void SetPage(int page) override;
    int GetPage() override;
    void SetFullScreen(bool on) override;
    bool IsFullScreen() override { return m_bFullScreen; }

    // 6, 14, 16 (when an alert player is installed), 18, 22 and, through the live-view page,
    // 15; null for the others and for pages that are not part of the program yet.
    IVQInterface* GetInterface(int id);
    // Once at start-up: the welcome page.
    void InitPages();
    // The main window moved: the pages place their floating popups again.
    void OnMainWindowMoved();
    // The main frame went back to its first tab. Nothing to do.
    void ResetView() {}

    CUICameraShowMainWidget* LiveViewPage() const;
    CUICloudStorageBuyMain* BuyHost() const;
    CUIBindDeviceMain* BindDevicePage() const;
    // The cloud playback page takes page 3's place; the pane answers interface 18 through it.
    // The main frame places it once, before InitPages.
    void SetCloudStorageWatchPage(QWidget* page, IUIVQCloudStorageWatch* watch);
    QWidget* CloudStorageWatchPage() const { return m_pCloudWatchPage; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void ReturnToLayout();

    QWidget* m_pPages[6] = {};
    std::unique_ptr<AlertPlayerPage> m_alertPage;  // the alert player, when the program has one
    QWidget* m_pCloudWatchPage = nullptr;
    IUIVQCloudStorageWatch* m_pCloudWatch = nullptr;
    bool m_bFullScreen = false;

    // The form (UIVideoShowMainWidget.ui).
    std::unique_ptr<Ui::CUIVideoShowMainWidget> ui;
};
