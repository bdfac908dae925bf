#pragma once
// The paging strip of the purchase pages: a row of equal tiles of which a fixed number shows
// at a time, with a previous and a next button that page by up to one screenful in a short
// animation (15 px every 10 ms). Callers create their tiles with GetContentWidget() as parent,
// delete old tiles themselves and hand the new list to SetItems. GUI thread.
#include <QList>
#include <QWidget>

namespace Ui {
class CCloudStorageBuyScrollLeftRight;
}
class QSpacerItem;

class CCloudStorageBuyScrollLeftRight : public QWidget {
    Q_OBJECT
public:
    explicit CCloudStorageBuyScrollLeftRight(QWidget* parent = nullptr);
    ~CCloudStorageBuyScrollLeftRight() override;

    QWidget* GetContentWidget() const;
    // Lays the tiles out (visibleCount of them, itemWidth wide, spacing apart) and starts again
    // at the first tile.
    void SetItems(int itemWidth, int visibleCount, int spacing, QList<QWidget*> items);

    int FirstVisibleIndex() const { return m_nFirst; }
    bool IsPaging() const { return m_nTimerId != 0; }

public slots:
    void slot_btnClickPre();
    void slot_btnClickNext();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void StartScrollTimer();
    void StopScrollTimer();
    void UpdateButtons();
    void ScrollTo(int x);

    Ui::CCloudStorageBuyScrollLeftRight* ui;
    QSpacerItem* m_pSpacer;
    QList<QWidget*> m_items;
    int m_nTimerId = 0;
    int m_nFirst = 0;
    int m_nStart = 0;
    int m_nTarget = 0;
    int m_nCurrent = 0;
    int m_nVisibleCount = 0;
    int m_nItemWidth = 0;
    int m_nSpacing = 0;
};
