#pragma once
// The alert player page of the right pane. The alert pages stand on the live view's widgets, so
// the pane cannot make the page itself: the program installs its maker at start-up (before the
// main window is built), and the pane puts what it makes on its alert-video page. Without a
// maker that page stays empty and interface 16 answers null. GUI thread.
#include <functional>

class QWidget;
class IUIVQVideoShowAlertMsg;

struct AlertPlayerPage {
    QWidget* widget = nullptr;                  // owned by the parent given to the maker
    IUIVQVideoShowAlertMsg* player = nullptr;   // interface 16: the same object
    std::function<void()> connectAlertLogic;    // once, when the pane's pages are set up
    std::function<void()> updatePopupGeometry;  // the main window moved
};
using AlertPlayerPageMaker = std::function<AlertPlayerPage(QWidget* parent)>;

// Installs the process-wide maker (again: replaces it).
void SetAlertPlayerPageMaker(AlertPlayerPageMaker maker);
const AlertPlayerPageMaker& GetAlertPlayerPageMaker();
