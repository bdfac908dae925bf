/*
 * Formats hundredths of a yuan and a pair of second-count times as display text, and finds the
 * largest font pixel size at which a text fits a given width.
 */
#include "cloudbuy/order/CloudBuyPageTexts.h"

#include <QFontMetrics>

#include <QDateTime>

QString YuanText(int hundredths) { return QString("%1").arg(static_cast<float>(hundredths) / 100, 0, 'f', 2); }

QString DateRangeText(const QString& pattern, uint from, uint to) {
    const QDate a = QDateTime::fromSecsSinceEpoch(from).date();
    const QDate b = QDateTime::fromSecsSinceEpoch(to).date();
    return pattern.arg(a.year()).arg(a.month()).arg(a.day()).arg(b.year()).arg(b.month()).arg(b.day());
}

int FittingPixelSize(QFont font, const QString& text, int width, int largest, int smallest) {
    int px = largest;
    // Sizes are tried from largest downward, but smallest itself is never measured: it is returned
    // when no larger size fits, even if the text is still too wide.
    for (; px > smallest; --px) {
        font.setPixelSize(px);
        if (QFontMetrics(font).horizontalAdvance(text) <= width) break;
    }
    return px;
}
