/*
 * Builds the names and the message text for local recordings and snapshots, and runs the common
 * message box that reports on them. Both names stamp the given local time to the second, so two
 * saves of one camera within the same second get the same name. RunLocalSaveMessage fills the
 * dialog's parameters, runs it modally and returns its result together with whether its check box
 * ended ticked.
 */
#include "liveview/single/LocalSaveFiles.h"

#include "app/paths/DataPaths.h"
#include "shell/common/WidgetHelpers.h"
#include "shell/popup/VQCommonShowDlg.h"

#include <QFileInfo>

namespace {

// Fourteen digits with no separators; for example 3 May at 14:05:09 gives the middle part
// 0503140509 after the year.
QString Stamp(const QDateTime& when) { return when.toString("yyyyMMddhhmmss"); }

}  // namespace

QString LocalRecordFileName(const QString& cameraName, const QDateTime& when) {
    return QString("%1_%2_Record.mp4").arg(ShownNameAsFileName(cameraName), Stamp(when));
}

QString LocalSnapshotFileName(const QString& cameraName, const QDateTime& when) {
    return QString("%1_%2_Snapshot.jpg").arg(ShownNameAsFileName(cameraName), Stamp(when));
}

QString LocalSavedMessageText(const QString& sentence, const QString& filePath) {
    static const char kTemplate[] =
        "<p align=\"center\" style=\"margin-top:0px;\"><span style=\"font-family:'微软雅黑'; font-size:12pt; "
        "color:#303030;\">%1</span></p><p align=\"center\" style=\"margin-top:10px;\"><span "
        "style=\"font-family:'微软雅黑'; font-size:12pt; color:#303030;\">%2</span></p>";
    QString path = filePath;
    // Backslashes become slashes so that QFileInfo finds the folder whatever separator the path
    // used; for example C:\v\a.mp4 gives the folder C:/v.
    path.replace('\\', '/');
    const QString folder = QFileInfo(path).path();
    // Both parts are escaped because the template is rich text, so a name with < or & shows as
    // written instead of as markup.
    return QString::fromUtf8(kTemplate).arg(sentence.toHtmlEscaped(), folder.toHtmlEscaped());
}

STRU_LOCAL_SAVE_ANSWER RunLocalSaveMessage(QWidget* parent, const QString& text, bool plainText, int buttons,
                                           const QString& okText, const QString& cancelText, const QString& checkText,
                                           QWidget* over) {
    STRU_COMMONSHOWDLG_PARAM param;
    param.strText = text;
    param.nButtons = buttons;
    param.pParent = parent;
    param.strOKText = okText;
    param.strCancelText = cancelText;
    param.bPlainText = plainText;
    // An empty checkText gives state 0, the case without a check box; the answer counts as checked
    // only when the dialog reports state 1.
    param.nCheckState = checkText.isEmpty() ? 0 : 2;
    param.strCheckText = checkText;
    CVQCommonShowDlg dlg(param);
    // With a widget to cover, the box is centred over it before exec; otherwise it centres itself.
    if (over) {
        dlg.setGeometry(GetCenterShowRect(&dlg, over));
        dlg.exec();
    } else {
        dlg.ExecCentered();
    }
    return {dlg.GetResult(), dlg.GetCheckState() == 1};
}
