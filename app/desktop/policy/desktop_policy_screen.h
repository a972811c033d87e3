#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

class QTextBrowser;
class QVBoxLayout;

// One information page of the backend (privacy policy, terms) as formatted text on a screen of its own.
// Without text for the page it says the page is being updated and shows the support contacts.
class DesktopPolicyScreen : public QWidget
{
    Q_OBJECT
public:
    DesktopPolicyScreen(const QString &title, const QString &slug, QWidget *parent = nullptr);

    const QString title;
    const QString slug;

    bool isLoading() const { return m_loading; }
    QString description() const { return m_description; }
    // True when the description holds readable text once tags, blanks and &nbsp; are removed.
    static bool hasReadableText(const QString &html);

    QCoro::Task<> _load();

private:
    void _rebuildBody();

    QString m_description;
    bool m_loading = true;
    QVBoxLayout *m_bodySlot = nullptr;
    QWidget *m_body = nullptr;
};
