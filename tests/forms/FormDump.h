/*
 * Dump starts at the top widget and Widget walks the tree from there. For each widget it writes
 * one header line, then the widget's properties through Props, then its layout through Layout,
 * which names each item with ItemText and descends into nested layouts. Every value is formatted
 * by Value. Each widget level adds two spaces of indent and each nested layout adds four, so a
 * line's indent shows its depth in the tree.
 */
#pragma once
// Writes a widget tree as text: every widget and layout with its class, object name,
// geometry, visibility and readable properties, the items of each layout with their
// stretch and alignment. Two dumps of the same screen built two ways compare line by line.

#include <QBoxLayout>
#include <QCursor>
#include <QFont>
#include <QGridLayout>
#include <QLayout>
#include <QMetaProperty>
#include <QRect>
#include <QSizePolicy>
#include <QStackedLayout>
#include <QStringList>
#include <QWidget>

namespace formdump {

// Geometry types print as plain numbers; for example, a QRect at 10,20 sized 300x40 gives "10,20
// 300x40". Palettes, icons, pixmaps and locales print only their type name in angle brackets. Any
// other type prints its string form when it converts to one, and its type name otherwise.
inline QString Value(const QVariant& v) {
    switch (int(v.type())) {
    case QMetaType::QSize: return QString("%1x%2").arg(v.toSize().width()).arg(v.toSize().height());
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QPoint: return QString("%1,%2").arg(v.toPoint().x()).arg(v.toPoint().y());
    case QMetaType::QSizePolicy: {
        const QSizePolicy p = v.value<QSizePolicy>();
        return QString("%1/%2 %3/%4").arg(p.horizontalPolicy()).arg(p.verticalPolicy())
            .arg(p.horizontalStretch()).arg(p.verticalStretch());
    }
    case QMetaType::QCursor: return QString::number(v.value<QCursor>().shape());
    case QMetaType::QFont: return v.value<QFont>().toString();
    case QMetaType::QPalette:
    case QMetaType::QIcon:
    case QMetaType::QPixmap:
    case QMetaType::QLocale: return QString("<%1>").arg(v.typeName());
    default: break;
    }
    if (v.canConvert<QString>()) return v.toString();
    return QString("<%1>").arg(v.typeName());
}

// Properties that only restate a position or window state are skipped, because geometry already
// gives each widget's place inside its parent. Declared properties are marked with "." and dynamic
// ones with "+".
inline void Props(const QObject* o, const QString& pad, QStringList* out) {
    const QMetaObject* m = o->metaObject();
    for (int i = 0; i < m->propertyCount(); ++i) {
        const QMetaProperty p = m->property(i);
        if (!p.isReadable()) continue;
        const QByteArray name = p.name();
        if (name == "pos" || name == "frameGeometry" || name == "normalGeometry" || name == "x" || name == "y" ||
            name == "frameSize" || name == "childrenRect" || name == "childrenRegion" || name == "isActiveWindow" ||
            name == "windowFilePath" || name == "focus")
            continue;
        *out << pad + "  ." + name + " = " + Value(p.read(o));
    }
    for (const QByteArray& name : o->dynamicPropertyNames())
        *out << pad + "  +" + name + " = " + Value(o->property(name));
}

// Widgets and layouts are named only by object name, since their full content is written
// elsewhere. Spacers show their size hint and both size policies, and any other kind of item is
// just "item".
inline QString ItemText(QLayoutItem* item) {
    if (QWidget* w = item->widget()) return "widget " + w->objectName();
    if (QLayout* l = item->layout()) return "layout " + l->objectName();
    if (QSpacerItem* s = item->spacerItem()) {
        const QSizePolicy p = s->sizePolicy();
        return QString("spacer %1x%2 %3/%4").arg(s->sizeHint().width()).arg(s->sizeHint().height())
            .arg(p.horizontalPolicy()).arg(p.verticalPolicy());
    }
    return "item";
}

inline void Layout(QLayout* l, const QString& pad, QStringList* out) {
    const QMargins mg = l->contentsMargins();
    *out << pad + QString("layout %1 \"%2\" margins %3,%4,%5,%6 spacing %7 geometry %8 constraint %9")
                      .arg(l->metaObject()->className(), l->objectName())
                      .arg(mg.left()).arg(mg.top()).arg(mg.right()).arg(mg.bottom())
                      .arg(l->spacing()).arg(Value(l->geometry())).arg(int(l->sizeConstraint()));
    // A grid is not a box layout, so at most one of these two casts succeeds. That decides whether
    // each item's line ends with a stretch or with a grid cell.
    auto* box = qobject_cast<QBoxLayout*>(l);
    auto* grid = qobject_cast<QGridLayout*>(l);
    for (int i = 0; i < l->count(); ++i) {
        QLayoutItem* item = l->itemAt(i);
        QString line = pad + QString("  [%1] ").arg(i) + ItemText(item) +
                       QString(" align %1 geometry %2").arg(int(item->alignment())).arg(Value(item->geometry()));
        if (box) line += QString(" stretch %1").arg(box->stretch(i));
        if (grid) {
            int r, c, rs, cs;
            grid->getItemPosition(i, &r, &c, &rs, &cs);
            line += QString(" cell %1,%2 %3x%4").arg(r).arg(c).arg(rs).arg(cs);
        }
        *out << line;
        // Only nested layouts are descended here. A widget item's own content is written later,
        // when Widget reaches it as a child.
        if (QLayout* sub = item->layout()) Layout(sub, pad + "    ", out);
    }
    // Every row and column index up to the grid's count gets a line, including any that hold no
    // item.
    if (grid) {
        for (int r = 0; r < grid->rowCount(); ++r)
            *out << pad + QString("  row %1 stretch %2 min %3")
                              .arg(r)
                              .arg(grid->rowStretch(r))
                              .arg(grid->rowMinimumHeight(r));
        for (int c = 0; c < grid->columnCount(); ++c)
            *out << pad + QString("  col %1 stretch %2 min %3")
                              .arg(c)
                              .arg(grid->columnStretch(c))
                              .arg(grid->columnMinimumWidth(c));
    }
}

// Visibility is measured against top with isVisibleTo, so the dump is the same whether or not the
// top widget is actually shown. The top widget itself always reports 1.
inline void Widget(QWidget* w, QWidget* top, const QString& pad, QStringList* out) {
    *out << pad + QString("%1 \"%2\" geometry %3 visible %4 styled %5 translucent %6")
                      .arg(w->metaObject()->className(), w->objectName(), Value(w->geometry()))
                      .arg(w == top || w->isVisibleTo(top))
                      .arg(w->testAttribute(Qt::WA_StyledBackground))
                      .arg(w->testAttribute(Qt::WA_TranslucentBackground));
    Props(w, pad, out);
    if (w->layout()) Layout(w->layout(), pad + "  ", out);
    for (QObject* c : w->children()) {
        // A child that is a separate window is named but not descended into. Layouts are skipped
        // here because Layout has already written them, and any other QObject gets a one-line
        // entry.
        if (auto* cw = qobject_cast<QWidget*>(c)) {
            if (cw->isWindow() && cw != top) {
                *out << pad + "  window " + cw->metaObject()->className() + " " + cw->objectName();
                continue;
            }
            Widget(cw, top, pad + "  ", out);
        } else if (!qobject_cast<QLayout*>(c)) {
            *out << pad + QString("  object %1 \"%2\"").arg(c->metaObject()->className(), c->objectName());
        }
    }
}

// The lines are joined with newlines and the text ends in a trailing newline.
inline QString Dump(QWidget* top) {
    QStringList out;
    Widget(top, top, QString(), &out);
    return out.join('\n') + '\n';
}

}  // namespace formdump
