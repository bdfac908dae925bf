#pragma once
// Stands in for the program's folder dialog (shell/common/FolderDialog.h) while it lives:
// records the folder each question started in and answers `answer` (empty: cancelled). The
// dialog is removed again when the probe goes.
#include "shell/common/FolderDialog.h"

#include <QStringList>

namespace omdtest {

struct FolderDialogProbe {
    explicit FolderDialogProbe(QString answerWith = QString()) : answer(std::move(answerWith)) {
        SetFolderDialog([this](QWidget*, const QString& start) {
            starts << start;
            return answer;
        });
    }
    ~FolderDialogProbe() { SetFolderDialog(nullptr); }
    FolderDialogProbe(const FolderDialogProbe&) = delete;
    FolderDialogProbe& operator=(const FolderDialogProbe&) = delete;

    QString answer;
    QStringList starts;  // the start folder of each question, in order
};

}  // namespace omdtest
