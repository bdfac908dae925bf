#include "shell/common/FolderDialog.h"

#include "logdll/VQLog.h"

#include <QFileDialog>

namespace {

FolderDialog& InstalledFolderDialog() {
    static FolderDialog dialog;
    return dialog;
}

}  // namespace

void SetFolderDialog(FolderDialog dialog) { InstalledFolderDialog() = std::move(dialog); }

QString ChooseFolder(QWidget* parent, const QString& startFolder) {
    const FolderDialog& dialog = InstalledFolderDialog();
    if (!dialog) {
        VQ_LOG(L"OMDeskClient.log", 2, "ChooseFolder", "%s", "no folder dialog installed");
        return QString();
    }
    return dialog(parent, startFolder);
}

void InstallDesktopFolderDialog() {
    SetFolderDialog([](QWidget* parent, const QString& startFolder) {
        return QFileDialog::getExistingDirectory(parent, QString(), startFolder, QFileDialog::ShowDirsOnly);
    });
}
