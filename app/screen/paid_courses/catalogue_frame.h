#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class LearnAppBar;
class QVBoxLayout;

// The frame of a catalogue screen: the app bar over a body on the screen colour. The body is
// replaced whole when what it shows changes kind (spinner, empty state, list).
class CatalogueFrame : public QWidget
{
    Q_OBJECT
public:
    explicit CatalogueFrame(QWidget *parent = nullptr);

    void setAppBar(LearnAppBar *bar);
    LearnAppBar *appBar() const { return m_bar; }
    // Puts a fresh body in place; the old one is deleted later (a swap may run from inside it).
    void setBody(QWidget *body);
    QWidget *body() const { return m_body; }
    // Below the body (a bottom bar), or none.
    void setFooter(QWidget *footer);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
    LearnAppBar *m_bar = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_footer = nullptr;
};

namespace CatalogueParts {

// A centred spinner filling the body.
QWidget *centredSpinner();
// A centred text in the medium font filling the body.
QWidget *centredText(const QString &text, const QColor &color);
// The title a package list shows: the category title, or the fallback when it is blank.
QString titleOr(const QString &title, const QString &fallback);

// A new file name in the public Downloads folder: the prefix, the time in microseconds and the
// extension (two saves in the same microsecond still get two names).
QString publicFileName(const QString &stem);
// Saves a linked PDF to the public Downloads folder and says where (only while context is shown).
QCoro::Task<> saveLinkedPdf(QString url, QPointer<QWidget> context);

} // namespace CatalogueParts
