#pragma once
// Checks that the texts a widget tree shows can be read: every shown label's text fits the label,
// is not cut short with "...", no part of it lies outside what its parents show, and no other
// widget of the tree lies over it. Scrolling is not cutting: what a scroll area's viewport hides is scrolled away, not cut.
#include <algorithm>

#include <QAbstractButton>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>
#include <QWidget>
#include <QtMath>

namespace omdtest {

// The rectangle a label's text takes, in the label's own coordinates.
// A word-wrapped label breaks its lines at the width it has: only a word longer than that, or
// more lines than its height takes, goes beyond it.
inline QRect LabelTextRect(const QLabel* label) {
    QString text = label->text();
    int width = 0;
    int height = 0;
    QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        if (label->wordWrap()) doc.setTextWidth(room.width());
        width = qCeil(label->wordWrap() ? std::max(doc.idealWidth(), qreal(0)) : doc.idealWidth());
        height = qCeil(doc.size().height());
    } else if (label->wordWrap()) {
        const QRect r = label->fontMetrics().boundingRect(QRect(0, 0, std::max(room.width(), 1), 1 << 20),
                                                          Qt::TextWordWrap, text);
        width = r.width();
        height = r.height();
    } else {
        const QFontMetrics fm = label->fontMetrics();
        for (const QString& line : text.split('\n')) width = std::max(width, fm.horizontalAdvance(line));
        height = fm.height() * (text.count('\n') + 1);
    }
    const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    if (label->indent() > 0) {
        if (align & Qt::AlignLeft) room.setLeft(room.left() + label->indent());
        if (align & Qt::AlignRight) room.setRight(room.right() - label->indent());
    }
    // a text wider than its room starts at the room's left edge and runs out on the right
    QRect rect = QStyle::alignedRect(label->layoutDirection(), align, QSize(width, height), room);
    if (width > room.width()) rect.moveLeft(room.left());
    return rect;
}

inline bool IsScrollViewport(const QWidget* w) { return w->objectName() == QLatin1String("qt_scrollarea_viewport"); }

inline QString Describe(const QWidget* w) {
    return QString("%1 \"%2\"").arg(w->metaObject()->className(), w->objectName());
}

// What w's parents up to top cut of w's text at rect (in w's coordinates), as a fault of name;
// empty when they show it whole. *scrolledAway tells that a scroll area's viewport has scrolled
// it wholly out of sight: a viewport scrolls, it does not cut.
inline QString CutByParents(const QWidget* w, const QRect& rect, const QWidget* top, const QString& name,
                            bool* scrolledAway) {
    const QRect whole(w->mapTo(top, rect.topLeft()), rect.size());
    QRect shown = whole;
    *scrolledAway = false;
    for (const QWidget* p = w->parentWidget(); p; p = p == top ? nullptr : p->parentWidget()) {
        const QRect area(p->mapTo(top, QPoint(0, 0)), p->size());
        if (IsScrollViewport(p)) {
            if (!area.intersects(shown)) *scrolledAway = true;
            continue;
        }
        shown &= area;
    }
    if (shown == whole) return QString();
    return QString("%1: its text at %2,%3 %4 x %5 is cut to %6,%7 %8 x %9 by its parents")
        .arg(name).arg(whole.x()).arg(whole.y()).arg(whole.width()).arg(whole.height())
        .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height());
}

// What is wrong with the texts of the labels shown under root (one line each); empty when
// nothing is. Labels scrolled wholly out of sight are not looked at.
// A text cut short by the program: it ends in "..." (or the ellipsis character) and is no
// shortening of one of the names that may be shortened.
inline bool IsElided(const QString& text, const QStringList& mayBeShortened) {
    QString head = text;
    if (head.endsWith(QChar(0x2026)))
        head.chop(1);
    else if (head.endsWith(QLatin1String("...")))
        head.chop(3);
    else
        return false;
    for (const QString& name : mayBeShortened)
        if (name.size() > head.size() && name.startsWith(head)) return false;
    return true;
}

inline QStringList UnreadableTexts(QWidget* root, const QStringList& mayBeShortened = QStringList()) {
    QStringList faults;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        const QRect text = LabelTextRect(label);
        const QString name = QString("%1 (%2)").arg(Describe(label), label->text());
        if (IsElided(label->text(), mayBeShortened)) faults << QString("%1: its text is cut short").arg(name);
        if (!label->contentsRect().contains(text))
            faults << QString("%1: its text needs %2 x %3 from %4,%5 on, the label gives %6 x %7")
                          .arg(name).arg(text.width()).arg(text.height()).arg(text.x()).arg(text.y())
                          .arg(label->contentsRect().width()).arg(label->contentsRect().height());
        // what the parents show of it, up to root
        bool scrolledAway = false;
        const QString cut = CutByParents(label, text, root, name, &scrolledAway);
        if (scrolledAway) continue;
        if (!cut.isEmpty()) faults << cut;
        const QRect whole(label->mapTo(root, text.topLeft()), text.size());
        // widgets that are neither its parents nor its children and lie over its text
        for (QWidget* other : all) {
            if (other == label || !other->isVisible() || other->isAncestorOf(label) || label->isAncestorOf(other))
                continue;
            if (other->isWindow()) continue;
            const QRect area(other->mapTo(root, QPoint(0, 0)), other->size());
            if (area.intersects(whole))
                faults << QString("%1: %2 lies over its text").arg(name, Describe(other));
        }
    }
    return faults;
}

// What is wrong with the texts of the buttons shown under root (one line each); empty when
// nothing is: a text wider than its button, or cut by the button's parents up to its window (so
// that a button outside what the window shows is found too). Buttons scrolled wholly out of sight
// are not looked at.
inline QStringList CutButtonTexts(QWidget* root) {
    QStringList faults;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->text().isEmpty()) continue;
        const QFontMetrics fm = button->fontMetrics();
        const QSize needed(fm.horizontalAdvance(button->text()), fm.height());
        const QRect text = QStyle::alignedRect(button->layoutDirection(), Qt::AlignCenter, needed, button->rect());
        const QString name = QString("%1 (%2)").arg(Describe(button), button->text());
        if (needed.width() > button->width() || needed.height() > button->height())
            faults << QString("%1: its text needs %2 x %3, the button is %4 x %5")
                          .arg(name).arg(needed.width()).arg(needed.height()).arg(button->width()).arg(button->height());
        bool scrolledAway = false;
        const QString cut = CutByParents(button, text, button->window(), name, &scrolledAway);
        if (!scrolledAway && !cut.isEmpty()) faults << cut;
    }
    return faults;
}

}  // namespace omdtest
