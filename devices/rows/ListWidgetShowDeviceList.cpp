/*
 * Gives the device-list page its list widget, the row delegate and a focus-frame style. The list
 * passes only left-button presses and releases to QListWidget and ignores others, so they go on to
 * the parent. On each resize it compares the vertical scroll bar's visibility with the last one it
 * saw, and on a change it asks Qt to lay the items out again. The delegate reads the same
 * visibility through IsVerticalScrollBarShown for every row's size hint, so a re-layout is what
 * makes rows take their new width. The proxy style only drops focus-rectangle drawing for list
 * views.
 */
#include "devices/rows/ListWidgetShowDeviceList.h"

#include <QMouseEvent>
#include <QScrollBar>

CListWidgetShowDeviceList::CListWidgetShowDeviceList(QWidget* parent) : QListWidget(parent) {}

bool CListWidgetShowDeviceList::IsVerticalScrollBarShown(const QAbstractScrollArea* list) {
    // A null list or a list without a bar counts as no bar. isVisible also reports false while the
    // list itself is not shown, so rows measured before the page appears get the no-bar width.
    const QScrollBar* bar = list ? list->verticalScrollBar() : nullptr;
    return bar && bar->isVisible();
}

void CListWidgetShowDeviceList::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        QListWidget::mousePressEvent(event);
    else
        event->ignore();
}

void CListWidgetShowDeviceList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        QListWidget::mouseReleaseEvent(event);
    else
        event->ignore();
}

// The event is left accepted and nothing is shown, so the list has no menu of its own.
void CListWidgetShowDeviceList::contextMenuEvent(QContextMenuEvent* event) { (void)event; }

void CListWidgetShowDeviceList::resizeEvent(QResizeEvent* event) {
    const bool shown = IsVerticalScrollBarShown(this);
    // The pending flag is raised only when visibility actually changed. Repeated resizes with the
    // bar in the same state cost no extra layout.
    if (shown != m_bScrollBarShown) {
        m_bScrollBarShown = shown;
        m_bLayoutPending = true;
    }
    QListWidget::resizeEvent(event);
    if (m_bLayoutPending) {
        m_bLayoutPending = false;
        // Once the base class has handled the resize, the view's geometries are refreshed and a
        // delayed item layout is queued, so sizeHint runs again for every row with the new bar
        // state.
        updateGeometries();
        scheduleDelayedItemsLayout();
    }
}

CListWidgetDeviceListStyledItemDelegate::CListWidgetDeviceListStyledItemDelegate(QAbstractScrollArea* list,
                                                                                 QObject* parent)
    : QStyledItemDelegate(parent), m_pList(list) {}

QSize CListWidgetDeviceListStyledItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                                        const QModelIndex& index) const {
    (void)option, (void)index;
    const bool bar = CListWidgetShowDeviceList::IsVerticalScrollBarShown(m_pList);
    // Every row gets the same size whatever its index. With the bar shown it is 6 pixels narrower
    // (181 against 187), and the height stays 102.
    return QSize(bar ? WidthWithScrollBar : WidthWithoutScrollBar, RowHeight);
}

void CListWidgetDeviceListStyledItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                                   const QModelIndex& index) const {
    // The editor is placed at the row's top-left corner with the delegate's own size, not
    // option.rect's size. A null editor is left alone.
    if (editor) editor->setGeometry(QRect(option.rect.topLeft(), sizeHint(option, index)));
}

CNoFocusRectangleStyle::CNoFocusRectangleStyle(QStyle* base) : QProxyStyle(base) {}

void CNoFocusRectangleStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                           const QWidget* widget) const {
    // Only focus rectangles inside QListView-derived widgets are dropped; a QListWidget qualifies.
    // Every other primitive, and focus rectangles elsewhere, go to the base style.
    if (element == QStyle::PE_FrameFocusRect && widget && widget->inherits("QListView")) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void CNoFocusRectangleStyle::InstallOn(QAbstractItemView* list) {
    // QProxyStyle takes ownership of its base; the list's style belongs to the application
    // (or to a style sheet), so the proxy is made over a fresh copy of the same style.
    // setStyle does not take ownership: the proxy is the list's child and goes with it.
    auto* style = new CNoFocusRectangleStyle(nullptr);
    style->setParent(list);
    list->setStyle(style);
}
