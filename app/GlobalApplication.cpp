/*
 * Routes keyboard and mouse input addressed to widgets to the live-view manager before normal
 * delivery. Key presses go through OnKeyPress, which either handles them and lets them through, or
 * consumes them so that the receiver never sees them. Key releases go through OnKeyRelease, and
 * releases that are not consumed feed the hidden key sequence matcher. g_keySequences holds each
 * sequence's progress between events, so the matcher relies on being called once per released key,
 * in order. Now reads a replaceable clock so that tests can control the 1-second gap allowed
 * between letters.
 */
#include "app/GlobalApplication.h"

#include "camera/showmgr/ICameraShowMgr.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IUIVQCameraVideoShowMain.h"
#include "shell/interface/IVQInterface.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// Progress of one hidden sequence; the action runs when its last letter is matched in time.
struct STRU_KEY_SEQUENCE {
    std::string letters;   // lower case
    qint64 lastTime;       // ms since the epoch, of the last matched letter
    int position;          // index of the last matched letter, -1 idle
    void (*action)();
};

std::vector<STRU_KEY_SEQUENCE> g_keySequences = {
    {"quietmodeglass", 0, -1, &OnHiddenKeySequence},
};

KeySequenceClock g_keySequenceClock = nullptr;

// A null test clock means the system clock.
qint64 Now() { return g_keySequenceClock ? g_keySequenceClock() : QDateTime::currentMSecsSinceEpoch(); }

void MatchKeySequences(const QString& text) {
    // Only single-character texts count; arrows and other keys with no text, or with longer text,
    // leave every sequence unchanged.
    if (text.size() != 1) return;
    const QChar c = text.at(0).toLower();
    const qint64 now = Now();
    for (STRU_KEY_SEQUENCE& seq : g_keySequences) {
        const int last = static_cast<int>(seq.letters.size()) - 1;
        if (seq.position == -1) {
            // An idle sequence only wakes on its first letter.
            if (c == QLatin1Char(seq.letters[0])) {
                seq.lastTime = now;
                seq.position = 0;
            }
        } else if (seq.position >= 0 && seq.position < last) {
            if (c == QLatin1Char(seq.letters[seq.position + 1])) {
                // A letter that comes 1000 ms or more after the previous one resets the sequence,
                // and it is not retried as a first letter.
                if (now - seq.lastTime >= 1000) {
                    seq.position = -1;
                } else if (seq.position + 1 == last) {
                    seq.position = -1;
                    if (seq.action) seq.action();
                } else {
                    ++seq.position;
                    seq.lastTime = now;
                }
            } else {
                // A wrong letter resets the sequence without being tried as its first letter.
                seq.position = -1;
            }
        } else {
            seq.position = -1;
        }
    }
}

bool IsTextField(const QObject* receiver) {
    // inherits walks the class chain, so subclasses of these editors count too.
    return receiver->inherits("QTextEdit") || receiver->inherits("QLineEdit");
}

// 0 up, 1 down, 2 left, 3 right; -1 for any other key.
int ArrowCode(int key) {
    switch (key) {
    case Qt::Key_Up: return 0;
    case Qt::Key_Down: return 1;
    case Qt::Key_Left: return 2;
    case Qt::Key_Right: return 3;
    default: return -1;
    }
}

template <class T>
T* FindInterface(IVQInterfaceMgr* mgr) {
    // The dynamic_cast yields null when the manager has no such interface or returns another type.
    return dynamic_cast<T*>(mgr->GetInterface(T::kInterfaceId));
}

// True when the press was consumed.
bool OnKeyPress(IVQInterfaceMgr* mgr, QObject* receiver, QKeyEvent* e) {
    ICameraShowMgr* show = GetCameraShowMgr();
    // Every key press, handled or not, counts as user activity.
    if (show) show->NotifyUserActivity(false);
    const int key = e->key();
    if (key == Qt::Key_Escape) {
        if (auto* video = FindInterface<IUIVQCameraVideoShowMain>(mgr)) {
            if (video->IsFullScreen()) video->SetFullScreen(false);
        }
        if (auto* list = FindInterface<IUIDeviceList>(mgr)) list->OnEscapeKey();
        // Esc is not consumed, so the focused widget still receives it after the full-screen and
        // list handling.
        return false;
    }
    if (key == Qt::Key_Space) {
        if (IsTextField(receiver)) return false;
        // Space goes on as code 4, including its auto-repeats; there is no release call for it.
        if (show) show->DealKeyPress(4, true);
        e->ignore();
        return true;
    }
    const int code = ArrowCode(key);
    if (code >= 0) {
        if (IsTextField(receiver)) return false;
        // Auto-repeated arrow presses are consumed without being forwarded, so the manager sees
        // one press per physical press.
        if (!e->isAutoRepeat() && show) show->DealKeyPress(code, true);
        e->ignore();
        return true;
    }
    return false;
}

bool OnKeyRelease(QObject* receiver, QKeyEvent* e) {
    ICameraShowMgr* show = GetCameraShowMgr();
    if (show) show->NotifyUserActivity(false);
    const int code = ArrowCode(e->key());
    if (code >= 0 && !IsTextField(receiver)) {
        if (!e->isAutoRepeat() && show) show->DealKeyPress(code, false);
        e->ignore();
        return true;
    }
    // Only releases that were not consumed above reach the sequence matcher.
    MatchKeySequences(e->text());
    return false;
}

}  // namespace

CGlobalApplication::CGlobalApplication(int& argc, char** argv) : QApplication(argc, argv) {}

CGlobalApplication::~CGlobalApplication() = default;

bool CGlobalApplication::notify(QObject* receiver, QEvent* event) {
    // Input reaches a widget after its native window has seen it; routing the window's copy
    // as well would count every key and click twice, so only widget receivers are routed.
    if (!event || !receiver) return QApplication::notify(receiver, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseMove)
        return QApplication::notify(receiver, event);
    // Non-widget receivers get a null manager and pass straight through.
    IVQInterfaceMgr* mgr = receiver->isWidgetType() ? GetInterfaceMgr() : nullptr;
    if (!mgr) return QApplication::notify(receiver, event);

    switch (type) {
    case QEvent::KeyPress:
        if (OnKeyPress(mgr, receiver, static_cast<QKeyEvent*>(event))) return true;
        break;
    case QEvent::KeyRelease:
        if (OnKeyRelease(receiver, static_cast<QKeyEvent*>(event))) return true;
        break;
    case QEvent::MouseButtonPress:
        // Unlike key presses, mouse presses are reported as activity with true.
        if (ICameraShowMgr* show = GetCameraShowMgr()) show->NotifyUserActivity(true);
        break;
    case QEvent::MouseMove:
        if (ICameraShowMgr* show = GetCameraShowMgr()) {
            // Screen coordinates, so the position does not depend on which widget received the
            // move.
            const QPoint p = static_cast<QMouseEvent*>(event)->globalPos();
            show->DealMouseMove(p.x(), p.y());
        }
        break;
    default:
        break;
    }
    return QApplication::notify(receiver, event);
}

void OnHiddenKeySequence() {
    if (ICameraShowMgr* show = GetCameraShowMgr()) show->ToggleInfoOverlay();
}

void SetKeySequenceClock(KeySequenceClock clock) { g_keySequenceClock = clock; }
