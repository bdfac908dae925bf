/*
 * A month-view date picker. It lays out 42 day cells, found in the form by the object names
 * widget_day0 to widget_day41. SetCalendarType must run before cells can report presses, because
 * it makes the connections. SetDateRange then sets the service range and the shown range, and
 * SetValidDates picks the month, updates the month buttons and fills the cells. Each cell is told
 * its date and state and repaints only when one of them changes. The calendar type decides which
 * days are enabled.
 */
#include "shell/calendar/UICalendarSelectValidDate.h"
#include "ui_UICalendarSelectValidDate.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

// Kept outside the anonymous namespace because Q_INIT_RESOURCE cannot be used inside a namespace.
static void RegisterCalendarResources() { Q_INIT_RESOURCE(calendar); }

namespace {

// Six weeks of seven days: enough for any month, whatever weekday it starts on.
const int kCells = 42;
// Side in pixels of the square where a day's number, ring or selection disc is drawn, centered in
// the cell.
const int kDisc = 24;

void InitCalendarResources() {
    // A function-local static is initialized once, so the resources are registered by the first
    // picker only.
    static const bool registered = (RegisterCalendarResources(), true);
    (void)registered;
}

}  // namespace

// ---- one day cell

CUIButtonSelectValidDate::CUIButtonSelectValidDate(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
}

// Assigns and repaints only on a real change, so refilling cells with unchanged state causes no
// repaint.
template <class T>
void CUIButtonSelectValidDate::Change(T& field, const T& value) {
    if (field == value) return;
    field = value;
    update();
}

void CUIButtonSelectValidDate::SetDate(QDate date) { Change(m_date, date); }
void CUIButtonSelectValidDate::SetToday(bool today) { Change(m_bToday, today); }
void CUIButtonSelectValidDate::SetInMonth(bool inMonth) { Change(m_bInMonth, inMonth); }
void CUIButtonSelectValidDate::SetHasRecord(bool hasRecord) { Change(m_bHasRecord, hasRecord); }
void CUIButtonSelectValidDate::SetSelected(bool selected) { Change(m_bSelected, selected); }

void CUIButtonSelectValidDate::SetValid(bool valid) {
    // Only the alert and SD-card types set tooltips; a valid cell gets an empty one, which clears
    // an earlier message.
    if (m_iType == CUICalendarSelectValidDate::TypeAlertMsg)
        setToolTip(valid ? QString() : tr("Activity alerts will only be saved for 7 days"));
    else if (m_iType == CUICalendarSelectValidDate::TypeSDCard)
        setToolTip(valid ? QString() : tr("The date you selected is not in the storage time range"));
    setEnabled(valid);
    // A cell that becomes disabled under the pointer gets no leave event.
    if (!valid) Change(m_bHovered, false);
}

void CUIButtonSelectValidDate::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled()) emit signal_PressedMe();
    QWidget::mousePressEvent(event);
}

void CUIButtonSelectValidDate::enterEvent(QEvent* event) {
    // A disabled cell shows no hover ring.
    if (isEnabled()) Change(m_bHovered, true);
    QWidget::enterEvent(event);
}

void CUIButtonSelectValidDate::leaveEvent(QEvent* event) {
    if (isEnabled()) Change(m_bHovered, false);
    QWidget::leaveEvent(event);
}

// The text color depends on the type. For cloud storage it follows selected, outside the month,
// enabled, then disabled. Other types only grey out days outside the month, and a selected today
// is white.
void CUIButtonSelectValidDate::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int x = (width() - kDisc) / 2;
    const int y = (height() - kDisc) / 2;

    QColor text;
    if (m_iType == CUICalendarSelectValidDate::TypeCloudStorage) {
        if (m_bSelected)
            text = QColor(250, 250, 250);
        else if (!m_bInMonth)
            text = QColor(207, 207, 207);
        else if (isEnabled())
            text = QColor(29, 186, 172);
        else
            text = QColor(43, 43, 43);
    } else if (m_bToday) {
        text = m_bSelected ? QColor(250, 250, 250) : m_bInMonth ? QColor(43, 43, 43) : QColor(207, 207, 207);
    } else {
        text = m_bInMonth ? QColor(43, 43, 43) : QColor(207, 207, 207);
    }

    if (m_bSelected) {
        painter.drawPixmap(x, y, QPixmap(QStringLiteral(":/VQClient/Resources/SDCard/SDCard_CurDayBK.png")));
    } else if (m_bToday || m_bHovered) {
        const QPixmap rings(QStringLiteral(":/VQClient/Resources/SDCard/SDCard_SelectItemBK.png"));
        // The ring image holds two stacked 24-pixel rows: row 0 is the hover ring and row 1, at y
        // 24, the today ring. Today wins over hover.
        painter.drawPixmap(x, y, rings, 0, m_bToday ? kDisc : 0, kDisc, kDisc);
    }

    QFont font(QStringLiteral("arial"));
    font.setPointSize(10);
    painter.setFont(font);
    painter.setPen(text);
    // A cell with an invalid date paints no number.
    if (m_date.isValid())
        painter.drawText(QRect(x, y, kDisc, kDisc), Qt::AlignCenter, QString::number(m_date.day()));

    if (m_bHasRecord) {
        const QPixmap dot(QStringLiteral(":/VQClient/Resources/SDCard/SDCard_HasRecord.png"));
        // The record dot is centered horizontally, with its bottom one pixel above the cell's
        // bottom edge.
        painter.drawPixmap((width() - dot.width()) / 2, height() - 1 - dot.height(), dot);
    }
}

// ---- the picker

CUICalendarSelectValidDate::CUICalendarSelectValidDate(QWidget* parent)
    : QWidget(parent), ui(new Ui::CUICalendarSelectValidDate) {
    InitCalendarResources();
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // Without WA_StyledBackground, style sheets would not paint these plain widgets' backgrounds.
    for (QWidget* part : {ui->widget_top, ui->widget_week, ui->widget_day}) part->setAttribute(Qt::WA_StyledBackground);
    connect(ui->pushButton_preMonth, &QPushButton::clicked, this, &CUICalendarSelectValidDate::slot_btnClickPreMonth);
    connect(ui->pushButton_nextMonth, &QPushButton::clicked, this,
            &CUICalendarSelectValidDate::slot_btnClickNextMonth);
}

CUICalendarSelectValidDate::~CUICalendarSelectValidDate() = default;

CUIButtonSelectValidDate* CUICalendarSelectValidDate::FindDayCell(int index) const {
    return ui->widget_day->findChild<CUIButtonSelectValidDate*>(QStringLiteral("widget_day%1").arg(index));
}

QWidget* CUICalendarSelectValidDate::PreMonthButton() const { return ui->pushButton_preMonth; }
QWidget* CUICalendarSelectValidDate::NextMonthButton() const { return ui->pushButton_nextMonth; }
QString CUICalendarSelectValidDate::HeaderText() const { return ui->label_CurMonth->text(); }

void CUICalendarSelectValidDate::SetCalendarType(int type) {
    m_iType = type;
    for (int i = 0; i < kCells; ++i) {
        CUIButtonSelectValidDate* cell = FindDayCell(i);
        if (!cell) continue;
        cell->SetCalendarType(type);
        // UniqueConnection keeps a repeated SetCalendarType from connecting a cell's press twice.
        connect(cell, &CUIButtonSelectValidDate::signal_PressedMe, this, &CUICalendarSelectValidDate::slot_SelectedItem,
                Qt::UniqueConnection);
    }
}

// The shown range is the service range widened to cover valid days already set. For example,
// service days 10 to 20 with records on days 1 and 25 of one month give a shown range of 1 to 25.
void CUICalendarSelectValidDate::SetDateRange(QDate begin, QDate end) {
    m_serviceBegin = begin;
    m_serviceEnd = end;
    m_shownBegin = begin;
    m_shownEnd = end;
    if (!m_validDays.isEmpty()) {
        m_shownBegin = qMin(begin, m_validDays.firstKey());
        m_shownEnd = qMax(end, m_validDays.lastKey());
    }
}

void CUICalendarSelectValidDate::SetValidDates(const DayMap& days, QDate date) {
    m_validDays = days;
    // Widened only once both shown bounds are valid, so that before SetDateRange the cloud-storage
    // month buttons stay disabled.
    if (!m_validDays.isEmpty() && m_shownBegin.isValid() && m_shownEnd.isValid()) {
        m_shownBegin = qMin(m_shownBegin, m_validDays.firstKey());
        m_shownEnd = qMax(m_shownEnd, m_validDays.lastKey());
    }
    // Without a date, the selection made earlier is kept and the default month is shown.
    if (!date.isValid()) {
        ShowDefaultMonth();
    } else {
        m_selectedDate = date;
        ShowMonth(QDate(date.year(), date.month(), 1));
    }
    UpdateNavButtons();
    FillDays();
}

void CUICalendarSelectValidDate::ClearSelection() {
    m_pSelected = nullptr;
    m_selectedDate = QDate();
}

void CUICalendarSelectValidDate::ShowDefaultMonth() {
    // Shows the month of the latest valid day, or the current month when there is none.
    const QDate anchor = m_validDays.isEmpty() ? QDate::currentDate() : m_validDays.lastKey();
    ShowMonth(QDate(anchor.year(), anchor.month(), 1));
}

void CUICalendarSelectValidDate::ShowMonth(QDate monthStart) {
    m_monthStart = monthStart;
    ui->label_CurMonth->setText(QStringLiteral("%1/%2").arg(monthStart.year()).arg(monthStart.month()));
}

// The previous button needs a valid or shown day before the 1st of the month. The next button
// needs one on or after the 1st of the next month. The alert type leaves both buttons as they
// were.
void CUICalendarSelectValidDate::UpdateNavButtons() {
    const QDate next = m_monthStart.addMonths(1);
    if (m_iType == TypeSDCard) {
        if (m_validDays.isEmpty()) {
            ui->pushButton_preMonth->setEnabled(false);
            ui->pushButton_nextMonth->setEnabled(false);
            return;
        }
        ui->pushButton_preMonth->setEnabled(m_validDays.firstKey() < m_monthStart);
        ui->pushButton_nextMonth->setEnabled(m_validDays.lastKey() >= next);
    } else if (m_iType == TypeCloudStorage) {
        ui->pushButton_preMonth->setEnabled(m_shownBegin.isValid() && m_shownBegin < m_monthStart);
        ui->pushButton_nextMonth->setEnabled(m_shownEnd.isValid() && m_shownEnd >= next);
    }
}

void CUICalendarSelectValidDate::FillDays() {
    const QDate today = QDate::currentDate();
    // dayOfWeek gives 1 for Monday up to 7 for Sunday; % 7 turns Sunday into 0, so the grid starts
    // on Sunday. For a month starting on a Wednesday, the offset is 3 and cell 3 holds the 1st.
    const int offset = m_monthStart.dayOfWeek() % 7;
    // Found again while filling, because the selected date may not lie in the shown weeks.
    m_pSelected = nullptr;
    for (int i = 0; i < kCells; ++i) {
        CUIButtonSelectValidDate* cell = FindDayCell(i);
        if (!cell) continue;
        const QDate day = m_monthStart.addDays(i - offset);
        const bool hasRecord = m_validDays.contains(day);
        cell->SetDate(day);
        cell->SetToday(day == today);
        cell->SetInMonth(day.month() == m_monthStart.month());
        cell->SetHasRecord(hasRecord);
        switch (m_iType) {
        case TypeSDCard: cell->SetValid(hasRecord); break;
        // Today and the six days before it: seven days in all.
        case TypeAlertMsg: cell->SetValid(day >= today.addDays(-6) && day <= today); break;
        case TypeCloudStorage:
            // A day with a record is always valid. Other days count only inside the service range,
            // and only when both of its bounds are set.
            cell->SetValid(hasRecord || (m_serviceBegin.isValid() && m_serviceEnd.isValid() && day >= m_serviceBegin &&
                                         day <= m_serviceEnd));
            break;
        default: break;
        }
        const bool selected = m_selectedDate.isValid() && m_selectedDate == day;
        cell->SetSelected(selected);
        if (selected) m_pSelected = cell;
    }
}

void CUICalendarSelectValidDate::slot_btnClickPreMonth() {
    ShowMonth(m_monthStart.addMonths(-1));
    UpdateNavButtons();
    FillDays();
}

void CUICalendarSelectValidDate::slot_btnClickNextMonth() {
    ShowMonth(m_monthStart.addMonths(1));
    UpdateNavButtons();
    FillDays();
}

void CUICalendarSelectValidDate::slot_SelectedItem() {
    // sender() is the pressed cell. The earlier cell is deselected and the new date is emitted.
    auto* cell = qobject_cast<CUIButtonSelectValidDate*>(sender());
    if (!cell) return;
    if (m_pSelected && m_pSelected != cell) m_pSelected->SetSelected(false);
    cell->SetSelected(true);
    m_pSelected = cell;
    m_selectedDate = cell->GetDate();
    emit signal_clickOneDay(m_selectedDate);
}

void CUICalendarSelectValidDate::keyPressEvent(QKeyEvent* event) {
    // Escape and Return belong to the dialog around the picker.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return) {
        // An ignored key event goes on to the parent widget.
        event->ignore();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CUICalendarSelectValidDate::paintEvent(QPaintEvent*) {
    // Drawing PE_Widget is what lets a style sheet paint this QWidget subclass's background.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CUICalendarSelectValidDate::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // retranslateUi resets the header label from the form, so the shown month is written back.
        if (m_monthStart.isValid()) ShowMonth(m_monthStart);
    }
    QWidget::changeEvent(event);
}
