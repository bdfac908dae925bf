#pragma once
// The texts a person reads in the windows on screen, and those of them written in the other
// language: labels, buttons, check boxes, placeholders, tool tips, group and tab titles, combo
// box entries and the titles of the windows, of every visible widget of every visible window.
// What the user typed (a line edit's text) and names the program shows as they are (cameras,
// users, products) are no texts of the program. GUI thread.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTabBar>
#include <QTextDocument>
#include <QWidget>

namespace omdtest {

struct ShownText {
    QString where;  // the widget's object name path, for the failure message
    QString text;
};

inline bool HasCjk(const QString& text) {
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x3000 && u <= 0x303F) || (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
    }
    return false;
}

// A rich text as it reads: no tags, no entities.
inline QString PlainOf(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

inline QString WherePath(const QWidget* w) {
    QStringList names;
    for (const QObject* o = w; o; o = o->parent())
        names.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName());
    return names.join('/');
}

inline void CollectShownTexts(QWidget* w, QList<ShownText>& out) {
    if (!w->isVisible()) return;
    const QString where = WherePath(w);
    auto add = [&](const QString& kind, const QString& text) {
        if (!text.trimmed().isEmpty()) out.append({where + " " + kind, PlainOf(text)});
    };
    // a window's title; a frameless popup left with its form's default, the class name, has no
    // title bar that shows it
    if (w->isWindow() && w->windowTitle() != QLatin1String(w->metaObject()->className())) add("title", w->windowTitle());
    add("tooltip", w->toolTip());
    if (auto* label = qobject_cast<QLabel*>(w)) add("text", label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) add("text", button->text());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) add("placeholder", edit->placeholderText());
    if (auto* box = qobject_cast<QGroupBox*>(w)) add("title", box->title());
    if (auto* combo = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < combo->count(); ++i) add("item", combo->itemText(i));
    if (auto* tabs = qobject_cast<QTabBar*>(w))
        for (int i = 0; i < tabs->count(); ++i) add("tab", tabs->tabText(i));
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow()) CollectShownTexts(cw, out);
}

// Every visible window of the application (the main window, its popups and menus).
inline QList<ShownText> ShownTextsOnScreen() {
    QList<ShownText> out;
    for (QWidget* top : QApplication::topLevelWidgets()) CollectShownTexts(top, out);
    return out;
}

// The shown texts that are in the other language: for English, any Chinese character; for
// Chinese, a word of Latin letters in a text without a Chinese character. `names` (cameras,
// users, the product's own names, ...) and paths, addresses and e-mail addresses are taken out
// of a text before it is judged.
inline QStringList TextsInOtherLanguage(const QList<ShownText>& texts, bool chinese, const QStringList& names) {
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    static const QRegularExpression pathOrAddress(QStringLiteral("((?<!\\S)/\\S*|\\w+://\\S+|\\S+@\\S+)"));
    QStringList out;
    for (const ShownText& shown : texts) {
        QString rest = shown.text;
        // a name cut short to fit ("Living room (pan-t…")
        if (rest.endsWith(QChar(0x2026)) || rest.endsWith(QLatin1String("...")))
            for (const QString& name : names) {
                const QString start = rest.left(rest.size() - (rest.endsWith(QChar(0x2026)) ? 1 : 3));
                if (!start.isEmpty() && name.startsWith(start)) rest.clear();
            }
        for (const QString& name : names)
            if (!name.isEmpty()) rest.replace(name, QStringLiteral(" "), Qt::CaseSensitive);
        rest.replace(pathOrAddress, QStringLiteral(" "));
        const bool foreign = chinese ? !HasCjk(rest) && rest.contains(word) : HasCjk(rest);
        if (foreign) out << shown.where + ": \"" + shown.text + "\"";
    }
    out.removeDuplicates();
    return out;
}

}  // namespace omdtest
