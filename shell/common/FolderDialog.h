#pragma once
// The dialog that asks the user for a folder (where downloads go, say). Every folder choice of the
// program asks through ChooseFolder; the program installs the desktop's folder dialog at start-up
// (InstallDesktopFolderDialog, from InstallProgramParts), tests a stand-in that answers without
// a window.
//
//   const QString folder = ChooseFolder(this, {saved, QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)});
//   if (folder.isEmpty()) return;   // the user cancelled
//
// The dialog always starts in a folder that exists (StartFolder): a dialog started in a missing
// folder shows an empty view and cannot take "Choose" until a path is typed. Without an installed
// dialog ChooseFolder logs that and answers an empty text, as a cancelled dialog does. GUI thread.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// (parent, folder to start in) -> the chosen folder, empty when cancelled.
using FolderDialog = std::function<QString(QWidget* parent, const QString& startFolder)>;

// Replaces the dialog; a null one removes it.
void SetFolderDialog(FolderDialog dialog);
// The folder a choice starts in: the first of `preferred` (in order: the folder the setting holds,
// then the standard folder of the choice) that is an existing folder, else the home folder.
QString StartFolder(const QStringList& preferred);
// Asks the installed dialog, started in StartFolder(preferred): modal over parent, directories
// only, no title.
QString ChooseFolder(QWidget* parent, const QStringList& preferred);
// Installs QFileDialog::getExistingDirectory as the dialog.
void InstallDesktopFolderDialog();
