#pragma once
// Number and date texts shared by the order, coupon and success pages, and the size that makes
// a text fit its room.
#include <QFont>
#include <QString>

// Hundredths of a yuan as yuan with two decimals (1990 -> "19.90", -200 -> "-2.00").
QString YuanText(int hundredths);
// The pattern "%1/%2/%3-%4/%5/%6" filled with year, month, day of the local dates of two
// times (seconds since 1970), plain decimals without leading zeros.
QString DateRangeText(const QString& pattern, uint from, uint to);
// The largest pixel size from largest down to smallest at which text in font is at most width
// wide; smallest when none is.
int FittingPixelSize(QFont font, const QString& text, int width, int largest, int smallest);
