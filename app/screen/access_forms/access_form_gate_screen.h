#pragma once

#include "app/models/access_form/access_form_models.h"

#include <QWidget>

// The one access form that blocks a package: the student answers it and submits, or sees that the
// submission awaits approval. Closes its route with true when the student may go on; back closes it
// with no value.
class AccessFormGateScreen : public QWidget
{
    Q_OBJECT
public:
    AccessFormGateScreen(
        const QString &packageType, qint64 packageId, const AccessFormCheckResult &result, QWidget *parent = nullptr);

    const AccessGateForm &form() const { return m_form; }

private:
    QString m_packageType;
    qint64 m_packageId = 0;
    AccessGateForm m_form;
};
