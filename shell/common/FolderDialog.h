#pragma once
// The dialog that asks the user for a folder (where downloads go, say). Pages ask through
// ChooseFolder; the program installs the desktop's folder dialog at start-up
// (InstallDesktopFolderDialog, from InstallProgramParts), tests a stand-in that answers without
// a window.
//
//   const QString folder = ChooseFolder(this, QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
//   if (folder.isEmpty()) return;   // the user cancelled
//
// Without an installed dialog ChooseFolder logs that and answers an empty text, as a cancelled
// dialog does. GUI thread.
#include <QString>

#include <functional>

class QWidget;

// (parent, folder to start in) -> the chosen folder, empty when cancelled.
using FolderDialog = std::function<QString(QWidget* parent, const QString& startFolder)>;

// Replaces the dialog; a null one removes it.
void SetFolderDialog(FolderDialog dialog);
// Asks the installed dialog: modal over parent, directories only, no title.
QString ChooseFolder(QWidget* parent, const QString& startFolder);
// Installs QFileDialog::getExistingDirectory as the dialog.
void InstallDesktopFolderDialog();
