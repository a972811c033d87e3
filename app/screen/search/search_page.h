#pragma once

#include "app/models/other/searchmodel.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class FilterController;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// The recent search terms kept under "search_history": newest first, no repeats, at most 10.
namespace SearchHistory {
inline const QString key = QStringLiteral("search_history");
constexpr int limit = 10;
// The list with the trimmed term put first (an empty term changes nothing).
QStringList withTerm(const QStringList &history, const QString &term);
// The list without the first entry equal to the term.
QStringList withoutTerm(const QStringList &history, const QString &term);
QStringList read();
} // namespace SearchHistory

// What a hit costs: "Enrolled", the rupee amount, or "Free".
QString searchPriceText(
    const std::optional<QString> &price, const std::optional<QString> &offerPrice, const std::optional<bool> &purchased);
// "1 result", "4 results".
QString searchResultCaption(qsizetype count);

// Finds video courses and test series by name and keeps the recent terms.
class SearchPage : public QWidget
{
    Q_OBJECT
public:
    explicit SearchPage(QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QStringList history() const { return m_history; }
    bool searched() const { return m_searched; }
    bool showRecent() const { return m_showRecent; }

    void _loadHistory();
    void _addToHistory(const QString &term);
    void _removeFromHistory(const QString &term);
    void _clearHistory();
    void _doSearch(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _onTextEdited(const QString &text);
    void _clearField();
    void _rebuild();
    QWidget *_searchBox();
    QWidget *_recentSection();
    QWidget *_recentChip(const QString &term);
    QWidget *_results();
    QWidget *_videoRow(const VideoCourse &hit);
    QWidget *_testRow(const SearchModel &hit);
    QWidget *_meta(const QStringList &parts, const QString &rating, qint64 reviews);

    QPointer<FilterController> m_filter;
    QLineEdit *m_field = nullptr;
    QToolButton *m_clear = nullptr;
    QVBoxLayout *m_dynamic = nullptr;
    QStringList m_history;
    bool m_showRecent = false;
    bool m_settingText = false; // the page changes the field's text itself
    bool m_searched = false;
};
