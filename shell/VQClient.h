#pragma once
#include "shell/interface/IVQInterface.h"

#include <QWidget>

class QLocalServer;

// The main window.
class VQClient : public QWidget, public IVQInterfaceMgr {
    Q_OBJECT
public:
    VQClient();
    ~VQClient() override;

    // Wiring after construction; called once before show().
    void Init();

    IVQInterface* GetInterface(int id) override;

    // Cleared while the update prompt is open: activation messages are then ignored.
    void SetActivateEnable(bool enable) { m_activateEnable = enable; }
    bool IsActivateEnable() const { return m_activateEnable; }

signals:
    void signal_activated();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void startActivationListener();
    void onActivateMessage(unsigned message);

    bool m_activateEnable = true;
    QLocalServer* m_activation = nullptr;
};
