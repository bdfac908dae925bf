#pragma once
// The client settings dialog of the main frame's Settings tab: the three folders the client
// saves into (live recordings and snapshots, alert videos, cloud videos), kept in Set.ini under
// LiveLocalRecordSavePath, AlertMsgVideoSavePath and CloudStorageVideoSavePath. OK saves the
// rows as they stand; the close button discards them. Run modally. GUI thread only.
#include "shell/popup/UIDlgPopupParentOwner.h"

#include <memory>

namespace Ui {
class CUIVQClientCommonSet;
}

class CUIVQClientCommonSet : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    explicit CUIVQClientCommonSet(QWidget* parent = nullptr);
    ~CUIVQClientCommonSet() override;

    bool IsPointOnControl(const QPoint& point) override;

    // The folder shown when a key is missing, empty or names a folder that is gone. The live
    // one is the home folder's "Live" subfolder, created here; in native separators.
    static QString DefaultLiveFolder();
    static QString DefaultAlertFolder();
    static QString DefaultCloudFolder();

public slots:
    void slot_btnClickClose();
    void slot_btnClickOK();
    void slot_btnClickChangeLiveLocalRecordPath();
    void slot_btnClickChangeAlertMsgVideoPath();
    void slot_btnClickChangeCloudStorageVideoPath();

private:
    // load: Set.ini into the rows (a stored folder that is gone is cleared in Set.ini);
    // otherwise the rows into Set.ini.
    void LoadOrSaveFolders(bool load);
    // The row's folder chooser, started in the row's folder, else in the row's default folder.
    void ChooseRowFolder(class QLineEdit* row, QString (*fallback)());

    std::unique_ptr<Ui::CUIVQClientCommonSet> ui;
};
