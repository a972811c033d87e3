#pragma once

#include "app/models/access_form/access_form_models.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class NavyCta;
class QScrollArea;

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
    bool isPendingApproval() const;
    bool busy() const { return m_busy; }
    // The picked file's path of a field key (empty when none).
    QString pickedPath(const QString &fieldKey) const { return m_paths.value(fieldKey); }

    QCoro::Task<> _submit();
    QCoro::Task<> _pickFile(AccessFormFieldModel field);
    bool _validateRequiredFields();

    // The hint under an upload box when the field has no help text of its own.
    static QString uploadHint(const AccessFormFieldModel &field);
    // The picker's extensions for an upload type.
    static QStringList pickerExtensions(const QString &type);

private:
    void _rebuild();
    QWidget *_buildBody();
    QWidget *_headerCard();
    QWidget *_pendingCard();
    QWidget *_buildField(const AccessFormFieldModel &field);
    QWidget *_textField(const AccessFormFieldModel &field);
    QWidget *_dropdownField(const AccessFormFieldModel &field);
    QWidget *_uploadField(const AccessFormFieldModel &field);
    void _setBusy(bool busy);
    void _closeWith(bool value);
    void _setAnswer(const QString &key, const QString &text, const QWidget *from);

    QString m_packageType;
    qint64 m_packageId = 0;
    AccessGateForm m_form;
    // The answer of each text field key; fields sharing a key share it (and their editors follow).
    QHash<QString, QString> m_answers;
    QHash<QString, QList<QPointer<QWidget>>> m_editors;
    QHash<QString, QString> m_paths;
    QHash<QString, QString> m_names;
    QStringList m_pickOrder; // field keys in the order they first got a file
    bool m_busy = false;
    QScrollArea *m_scroll = nullptr;
    QPointer<NavyCta> m_cta;
};
