/*
 * Registers with the right pane a maker that builds the alert player page under the given parent.
 * The page serves as both widget and player, and two callbacks are bound to it. The callbacks hold
 * the raw page pointer, so they must run only while the page lives.
 */
#include "alertmsg/ui/AlertPlayerInstall.h"

#include "alertmsg/ui/UIVideoShowAlertMsg.h"
#include "liveview/pane/AlertPlayerPageSlot.h"

void InstallAlertPlayerPage() {
    SetAlertPlayerPageMaker([](QWidget* parent) {
        auto* page = new CUIVideoShowAlertMsg(parent);
        page->setObjectName(QStringLiteral("widget_videoAlertMsgPlayer"));
        AlertPlayerPage made;
        made.widget = page;
        made.player = page;
        made.connectAlertLogic = [page] { page->ConnectAlertLogic(); };
        made.updatePopupGeometry = [page] { page->UpdatePopupGeometry(); };
        return made;
    });
}
