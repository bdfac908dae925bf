#include "shell/ProgramParts.h"

#include "alertmsg/ui/AlertPlayerInstall.h"
#include "app/common/CommonHelpers.h"
#include "camera/showlogic/ShowLogicShared.h"
#include "camera/showmgr/AdapterCameraShowBackend.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "liveview/LiveViewFactory.h"
#include "shell/CefWebView/CefApp.h"
#include "shell/common/FolderDialog.h"
#include "shell/popup/VQCommonShowDlg.h"

#include <QCoreApplication>

void InstallProgramParts() {
    CCameraShowMgr::InstallProvider();
    InstallAdapterCameraShowBackend();
    InstallLiveViewFactory();
    InstallAlertPlayerPage();
    SetCameraShowMessageBox(&CVQCommonShowDlg::ShowMsg);
    InstallDesktopFolderDialog();
    // web pages and folders open through the desktop's opener, watched; a web page that no
    // browser opens (none installed), one the opener failed to open, or a folder no file manager
    // opens, is told in the program's message box
    InstallDesktopOpener();
    SetUnopenedAddressNotice([](const QUrl& url, EUnopened why) {
        QString text;
        if (url.isLocalFile())
            text = QCoreApplication::translate("InstallProgramParts",
                                               "The folder could not be opened:\nno file manager was found on this computer.");
        else if (why == EUnopened::OpenerFailed)
            text = QCoreApplication::translate(
                "InstallProgramParts",
                "The web page could not be opened:\nthe program that opens web pages on this computer reported a failure.");
        else
            text = QCoreApplication::translate("InstallProgramParts",
                                               "The web page could not be opened:\nno web browser was found on this computer.");
        CVQCommonShowDlg::ShowMsg(text, 1);
    });
    // the web engine module lies beside the program and is opened by the first web page
    InstallWebEngineModule(QCoreApplication::applicationDirPath());
}
