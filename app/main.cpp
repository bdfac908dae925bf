// Entry of the client: browser check, single instance, the process-wide objects in
// their fixed order, the event loop, and the teardown in its fixed order.

#include "app/GlobalApplication.h"
#include "app/common/LocalTimeZone.h"
#include "app/crash/ExceptionReporter.h"
#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "app/startup/AfterFirstExpose.h"
#include "app/startup/FirstExposeMark.h"
#include "app/startup/MallocTuning.h"
#include "app/startup/QtMessageLog.h"
#include "app/startup/SignalQuit.h"
#include "app/startup/SingleInstance.h"
#include "app/startup/StartupWarmUp.h"
#include "app/startup/ThreadsAtExit.h"
#include "auxiliary/update/LogicUpdate.h"
#include "camera/adapter/PBaseCameraStateMgr.h"
#include "logdll/VQLog.h"
#include "pbase/p2p/CameraAuth.h"
#include "platform/d3d/Direct3D9.h"
#include "services/analytics/DeskClientDA.h"
#include "services/analytics/VQClientDAMgr.h"
#include "services/http/ExtraAuthorities.h"
#include "services/http/VQHttpManager.h"
#include "shell/CefWebView/CefApp.h"
#include "shell/ProgramDAHost.h"
#include "shell/ProgramMainWindowServices.h"
#include "shell/ProgramParts.h"
#include "shell/common/ShellHelpers.h"
#include "shell/VQClient.h"

#include <QIcon>
#include <QWindow>

namespace {
// The cameras' fixed authentication word and the default P2P connect key are settings whose
// defaults are what the cameras expect; Set.ini (or the environment) may override them.
void ApplyCameraProtocolSettings() {
    QString value;
    if (ReadEnvOrSetIni("OMDESK_CAMERA_AUTH_USER", value) && !value.isEmpty())
        pbase::setCameraAuthUser(value.toStdString());
    if (ReadEnvOrSetIni("OMDESK_P2P_CONNECT_KEY", value) && !value.isEmpty())
        pbase::setDefaultConnectKey(value.toStdString());
    // the P2P layer reads its rendezvous address from the environment
    if (qEnvironmentVariableIsEmpty("OMDESK_P2P_DIRECTORY") && ReadEnvOrSetIni("OMDESK_P2P_DIRECTORY", value) &&
        !value.isEmpty())
        qputenv("OMDESK_P2P_DIRECTORY", value.toUtf8());
}

// How live video is drawn: "auto" (OpenGL on a graphics device, the software painter on a
// software rasterizer), "opengl" or "software"; the environment first, then Set.ini.
void ApplyVideoRendererSetting() {
    QString value;
    if (!ReadEnvOrSetIni("OMDESK_VIDEO_RENDERER", value) || value.trimmed().isEmpty()) return;
    d3d::RendererChoice choice = d3d::RendererChoice::Automatic;
    if (!d3d::ParseRendererChoice(value, &choice))
        VQ_LOG(L"OMDeskClient.log", 4, __FUNCTION__, "OMDESK_VIDEO_RENDERER: unknown value \"%s\", auto taken",
               value.toUtf8().constData());
    d3d::SetRendererChoice(choice);
}
}  // namespace

int main(int argc, char* argv[]) {
    InstallThreadsAtExitReport();
    // Qt's messages go to the log; the terminal gets only what ends the program
    InstallQtMessageLog();
    UseSystemTimeZoneOnce();
    TuneMallocForCameraThreads();
    const int cef = InitCef(argc, argv);
    if (cef >= 0) return cef;

    if (CheckSingleInstance()) {
        UnInitCef();
        return 0;
    }

    CExceptionReporter::SetExceptionFlags(0x17810);
    CExceptionReporter::SetMiniDumpType(1);

    int result = 0;
    {
        CGlobalApplication app(argc, argv);
        // From here on a log-out or kill closes the program the ordinary way, even during start-up.
        InstallQuitSignalHandlers();
        // the font database and the image-format plug-ins load on a thread of their own while
        // the window is being made
        CStartupWarmUp warmUp;
        // the stored language's catalogues (English when none is stored)
        CLocationLanguageMgr::GetInstance()->ApplyStoredLanguage();
        QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + "/plugins/");
        AllowWindowMessage(kActivateMessage, true);

        LogInit(GetLogDirPath().toStdWString());
        MarkQtMessageLogReady();
        VQ_LOG(L"OMDeskClient.log", 4, __FUNCTION__, "client starting");
        CLocationLanguageMgr::GetInstance()->ApplyStoredLocation();
        ApplyCameraProtocolSettings();
        ApplyVideoRendererSetting();
        // the demo's and the tests' own certificate authority, when a setting names one
        InstallExtraCertificateAuthorities();
        // Analytics requests leave once the login window is on screen; until then they are kept
        // in the order recorded (the exit wait sends them if the program closes before).
        CVQClientDAMgr::GetInstance()->HoldRequests();
        CVQClientDAMgr::GetInstance()->SendAppLaunch();
        CVQClientDAMgr::GetInstance()->SendPCSystemInfo();
        CDeskClientDA::GetInstance()->BeginStayOnTop();

        InstallProgramParts();
        CProgramMainWindowServices mainWindowServices;
        SetMainWindowServices(&mainWindowServices);
        CProgramDAHost usageHost;
        SetVQDAHost(&usageHost);
        auto* mainWindow = new VQClient;
        g_pMainWindow = mainWindow;

        CLogicUpdate update(&app, mainWindow);

        mainWindow->Init();
        if (SetQuitSignalWindow(mainWindow)) {
            // asked to quit while starting: the window closes as if its close button was used
            VQ_LOG(L"OMDeskClient.log", 4, __FUNCTION__, "quit signal during start-up");
            mainWindow->close();
        } else {
            omdstartup::InstallFirstExposeMark(mainWindow->windowHandle());
            omdstartup::CallAfterFirstExpose(mainWindow->windowHandle(), [&update, mainWindow] {
                // The program's icon (four pictures, one of 256 px) is decoded once the login
                // window is on screen; the window system takes it from then on.
                const QIcon icon = omdshell::ProgramIcon();
                QApplication::setWindowIcon(icon);
                mainWindow->setWindowIcon(icon);
                CVQClientDAMgr::GetInstance()->ReleaseRequests();
                update.SendUpgrade();
            });
            mainWindow->show();
            VQ_LOG(L"OMDeskClient.log", 4, __FUNCTION__, "main window shown");
            result = app.exec();
        }
        SetQuitSignalWindow(nullptr);

        delete mainWindow;
        g_pMainWindow = nullptr;
        SetMainWindowServices(nullptr);
        SetVQDAHost(nullptr);
        // The camera engine's threads end here, before anything they use goes.
        if (CPBaseCameraStateMgr* cameras = CPBaseCameraStateMgr::Current()) cameras->Shutdown();
        UnInitCef();
        // Requests sent while the window closed get at most 500 ms each.
        const bool deskAnswered = CDeskClientDA::GetInstance()->WaitPendingReplies();
        const bool clientAnswered = CVQClientDAMgr::GetInstance()->WaitPendingReplies(&app);
        if (!deskAnswered || !clientAnswered)
            VQ_LOG(L"OMDeskClient.log", 2, __FUNCTION__, "%s", "analytics replies still unanswered at exit: left");
        // No event loop runs from here on: the network managers go with their threads.
        CDeskClientDA::GetInstance()->ReleaseNetwork();
        CVQClientDAMgr::GetInstance()->ReleaseNetwork();
        CVQHttpManager::GetInstance()->Shutdown();
        VQ_LOG(L"OMDeskClient.log", 4, __FUNCTION__, "client stopped, result=%d", result);
    }
    WriteThreadsLeftAtEndOfMain();
    return result;
}
