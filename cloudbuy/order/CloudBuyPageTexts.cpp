#include "cloudbuy/order/CloudBuyPageTexts.h"

#include <QDateTime>

QString YuanText(int hundredths) { return QString("%1").arg(static_cast<float>(hundredths) / 100, 0, 'f', 2); }

QString DateRangeText(const QString& pattern, uint from, uint to) {
    const QDate a = QDateTime::fromSecsSinceEpoch(from).date();
    const QDate b = QDateTime::fromSecsSinceEpoch(to).date();
    return pattern.arg(a.year()).arg(a.month()).arg(a.day()).arg(b.year()).arg(b.month()).arg(b.day());
}
