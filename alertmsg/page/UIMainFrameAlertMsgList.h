#pragma once
// The page of the main frame's alert tab (interface 4): the alerts of one day for the cameras
// and kinds of its filter, newest first. A refresh asks the alert logic (interface 3) to bring
// the day up to date, then to read it from the store, with a loading animation in between;
// a selected row is marked watched and opened in the alert player (interface 16) on page 2 of
// the right pane (interface 14). GUI thread only.
#include "shell/interface/AlertMsgTypes.h"
#include "shell/interface/IUIAlertMsgList.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class CAlertMsgListView;
class CAlertMsgListViewModel;
class CUIAlertMsgListFilterSet;
class QModelIndex;

namespace Ui {
class CUIMainFrameAlertMsgList;
}

// The alert filter of the list page; the filter popup works on a copy.
struct STRU_ALERTMSG_FILTER {
    bool isAll = true;  // every permitted camera: the id lists are taken from the session at each query
    QStringList ownDeviceIds;      // cameras of the maker's cloud
    QStringList partnerDeviceIds;  // cameras of the partner cloud
    QList<int> alertTypes;         // kind codes; {0} for every kind
    QDate alertDate;               // the day listed
};

class CUIMainFrameAlertMsgList : public QWidget, public IUIAlertMsgList {
    Q_OBJECT
public:
    // The pages of the stack.
    enum { PageList = 0, PageLoading = 1, PageEmpty = 2, PageNoDevice = 3 };

    explicit CUIMainFrameAlertMsgList(QWidget* parent = nullptr);
    ~CUIMainFrameAlertMsgList() override;

    // Creates the list model and the row painter; once, after the interface lookup exists.
    void InitListModel();

    // IUIAlertMsgList
    void OnUpdateOneDayResult(bool failed, QDate day) override;
    void OnGetAllAlertMsgResult(typeAlertMsgInfo alerts) override;
    void OnGetAllAlertMsgDateResult(QList<QDate> days) override;
    bool SelectPreviousAlertMsg() override;
    bool SelectNextAlertMsg() override;
    void RemoveAlertMsgItem(const STRU_ALERTMSG_INFO& alert) override;
    void ResetAlertMsgSelection() override;
    bool HasCurrentAlertMsg(bool needSelection) override;
    void ShowAlertMsgPage() override;
    void ClearAlertMsgList() override;
    void GetFilterDeviceId(STRU_ALERT_FILTER_DEVICE* out) override;

    // For the main frame's tests and the benchmark.
    STRU_ALERTMSG_FILTER GetFilter() const { return m_filter; }
    CAlertMsgListView* ListView() const;
    CAlertMsgListViewModel* ListModel() const { return m_pListModel; }
    CUIAlertMsgListFilterSet* FilterPopup() const;
    // The page waits for the alert logic (the loading timer runs).
    bool IsWaiting() const { return m_iLoadingTimer != 0; }

public slots:
    void slot_listViewItemSlected(const QModelIndex& index);
    void slot_btnClickRefresh();
    void slot_btnClickAlertMsgFilter();
    void slot_alertMsgFilterSetClose(bool abIsOK, bool abIsAll, QStringList alistOwn, QStringList alistPartner,
                                     QList<int> alistType, QDate aoDate);
    void slot_stackedWidgetCurrentChanged(int index);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ResetFilter();
    void Refresh();
    void StopLoading();
    void ShowDay();
    void SetDotsPhase(int phase);
    // Whether a result of the alert logic is awaited and may be taken now.
    bool IsWaitingForResult() const;
    // The filter's id lists, taken from the session when the filter covers every camera.
    void FilterDeviceIds(QStringList* own, QStringList* partner) const;
    void SelectRow(int row);
    // Previous or next row (row 0 without a current row); false at either end.
    bool StepSelection(bool next);

    int m_iLoadingTimer = 0;
    int m_iDotsPhase = 0;
    CAlertMsgListViewModel* m_pListModel = nullptr;
    QPointer<CUIAlertMsgListFilterSet> m_pFilterSet;
    bool m_bOriginIsGroup = false;
    QString m_strOriginId;
    STRU_ALERTMSG_FILTER m_filter;

    // The form (UIMainFrameAlertMsgList.ui).
    std::unique_ptr<Ui::CUIMainFrameAlertMsgList> ui;
};
