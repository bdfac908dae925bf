#pragma once
// Page 2 of the purchase window: a paid order. GUI thread.
//
// Until the success page proper is part of the program this only keeps the order.
#include "shell/interface/CloudStorageBuyRecords.h"

#include <QWidget>

class CUICloudStorageBuySuccess : public QWidget {
    Q_OBJECT
public:
    explicit CUICloudStorageBuySuccess(QWidget* parent = nullptr) : QWidget(parent) {}

    void SetOrder(const STRU_CLOUDSTORAGEBUY_ORDER& order) { m_order = order; }
    STRU_CLOUDSTORAGEBUY_ORDER GetOrder() const { return m_order; }

private:
    STRU_CLOUDSTORAGEBUY_ORDER m_order;
};
