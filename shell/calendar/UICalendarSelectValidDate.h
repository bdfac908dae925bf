#pragma once
// The month-grid date picker: one month as six weeks of seven days, Sunday first. Only the days
// that may be chosen are enabled, days with recordings carry a dot, today is ringed and the
// chosen day is filled. The owner configures it once (type, then for cloud storage the service
// range, then the valid days); afterwards only the user pages months and presses days.
// GUI thread only.
#include <QDate>
#include <QMap>
#include <QWidget>

#include <memory>

namespace Ui {
class CUICalendarSelectValidDate;
}

// One day cell of the grid.
class CUIButtonSelectValidDate : public QWidget {
    Q_OBJECT
public:
    explicit CUIButtonSelectValidDate(QWidget* parent = nullptr);

    // Each setter repaints only when the value changed; the type is stored without repaint.
    void SetCalendarType(int type) { m_iType = type; }
    void SetDate(QDate date);
    void SetToday(bool today);
    void SetInMonth(bool inMonth);
    void SetHasRecord(bool hasRecord);
    void SetSelected(bool selected);
    // Sets the tooltip by type and enables the cell exactly when valid.
    void SetValid(bool valid);
    QDate GetDate() const { return m_date; }
    bool IsToday() const { return m_bToday; }
    bool IsInMonth() const { return m_bInMonth; }
    bool HasRecord() const { return m_bHasRecord; }
    bool IsSelected() const { return m_bSelected; }
    bool IsHovered() const { return m_bHovered; }

signals:
    // A left press on an enabled cell.
    void signal_PressedMe();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Stores the value and repaints when it changed.
    template <class T>
    void Change(T& field, const T& value);

    QDate m_date;
    bool m_bInMonth = false;
    bool m_bToday = false;
    bool m_bHovered = false;
    bool m_bHasRecord = false;
    bool m_bSelected = false;
    int m_iType = 0;
};

class CUICalendarSelectValidDate : public QWidget {
    Q_OBJECT
public:
    // Calendar types: which days may be chosen.
    enum { TypeSDCard = 0, TypeAlertMsg = 1, TypeCloudStorage = 2 };
    // The valid days; the values carry no meaning.
    using DayMap = QMap<QDate, int>;

    explicit CUICalendarSelectValidDate(QWidget* parent = nullptr);
    ~CUICalendarSelectValidDate() override;

    void SetCalendarType(int type);
    // The service range (cloud storage); the shown range is widened to the valid days.
    void SetDateRange(QDate begin, QDate end);
    // The valid days and the day to preselect (null: the default month, nothing selected).
    void SetValidDates(const DayMap& days, QDate date);
    QDate GetSelectDate() const { return m_selectedDate; }
    void ClearSelection();

    // For tests: the displayed month's first day, a cell by index (0 to 41), the month buttons
    // and the header.
    QDate MonthStart() const { return m_monthStart; }
    CUIButtonSelectValidDate* FindDayCell(int index) const;
    QWidget* PreMonthButton() const;
    QWidget* NextMonthButton() const;
    QString HeaderText() const;

signals:
    // Every press on an enabled day.
    void signal_clickOneDay(QDate day);

public slots:
    void slot_btnClickPreMonth();
    void slot_btnClickNextMonth();

private slots:
    void slot_SelectedItem();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowDefaultMonth();
    void ShowMonth(QDate monthStart);
    void UpdateNavButtons();
    void FillDays();

    std::unique_ptr<Ui::CUICalendarSelectValidDate> ui;
    QDate m_monthStart;
    DayMap m_validDays;
    CUIButtonSelectValidDate* m_pSelected = nullptr;
    QDate m_selectedDate;
    int m_iType = TypeSDCard;
    QDate m_shownBegin, m_shownEnd;
    QDate m_serviceBegin, m_serviceEnd;
};
