#pragma once

#include "app/screen/common/screen_stand_in.h"

// The full-screen review form for one item, until its real form is built.
class WriteReviewScreen : public ScreenStandIn
{
    Q_OBJECT
public:
    WriteReviewScreen(qint64 refId, const QString &type, QWidget *parent = nullptr);

    qint64 refId() const { return m_refId; }
    QString type() const { return m_type; }

private:
    qint64 m_refId;
    QString m_type;
};
