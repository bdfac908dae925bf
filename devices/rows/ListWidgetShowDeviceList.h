#pragma once
// The list of the device-list page: only the left button selects, it has no context menu of
// its own, and its rows are measured again when the vertical scroll bar comes or goes. With
// it: the delegate that gives every row its width by the scroll bar, and the proxy style that
// keeps focus frames out of list views.
#include <QListWidget>
#include <QProxyStyle>
#include <QStyledItemDelegate>

class CListWidgetShowDeviceList : public QListWidget {
    Q_OBJECT
public:
    explicit CListWidgetShowDeviceList(QWidget* parent = nullptr);

    // Whether the vertical scroll bar exists and is visible.
    static bool IsVerticalScrollBarShown(const QAbstractScrollArea* list);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_bScrollBarShown = false;
    bool m_bLayoutPending = false;
};

class CListWidgetDeviceListStyledItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum { WidthWithScrollBar = 181, WidthWithoutScrollBar = 187, RowHeight = 102 };

    CListWidgetDeviceListStyledItemDelegate(QAbstractScrollArea* list, QObject* parent);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A row takes the size above at its item's place, whatever margins the style keeps.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    QAbstractScrollArea* m_pList;
};

class CNoFocusRectangleStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit CNoFocusRectangleStyle(QStyle* base);
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    // A style over the list's current one, set on the list and kept for the process's life.
    static void InstallOn(QAbstractItemView* list);
};
