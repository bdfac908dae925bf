/*
 * Keeps one dialog for the whole process in a function-local static, which SetFolderDialog
 * replaces. ChooseFolder calls that dialog, starting it in the folder StartFolder picks: the first
 * preferred entry that is an existing directory, else the home folder.
 */
#include "shell/common/FolderDialog.h"

#include "logdll/VQLog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

FolderDialog& InstalledFolderDialog() {
    // Built on first call and empty until SetFolderDialog assigns a function.
    static FolderDialog dialog;
    return dialog;
}

}  // namespace

void SetFolderDialog(FolderDialog dialog) { InstalledFolderDialog() = std::move(dialog); }

QString StartFolder(const QStringList& preferred) {
    for (const QString& folder : preferred) {
        // Empty entries are skipped before the filesystem check.
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    }
    return QDir::homePath();
}

QString ChooseFolder(QWidget* parent, const QStringList& preferred) {
    const FolderDialog& dialog = InstalledFolderDialog();
    // Calling an empty std::function throws bad_function_call, so the empty case is tested first.
    if (!dialog) {
        VQ_LOG(L"OMDeskClient.log", 2, "ChooseFolder", "%s", "no folder dialog installed");
        return QString();
    }
    return dialog(parent, StartFolder(preferred));
}

void InstallDesktopFolderDialog() {
    SetFolderDialog([](QWidget* parent, const QString& startFolder) {
        return QFileDialog::getExistingDirectory(parent, QString(), startFolder, QFileDialog::ShowDirsOnly);
    });
}
