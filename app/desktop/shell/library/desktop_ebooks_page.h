#pragma once

#include "app/desktop/shell/components/shell_page_components.h"
#include "app/models/ebook/ebookmodel.h"
#include "app/models/ebook/ebookpurchasesmodel.h"
#include "app/widget/lazy_column.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class KitLabel;
class EbookController;
class QScrollArea;
class QToolButton;
class QVBoxLayout;


// Ebooks (page 6): the e-book library, with the PDF files of the selected e-book when it is owned. The
// list makes the rows in view (and a screen around them) only, however many e-books there are.
class DesktopEbooksPage : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopEbooksPage(QWidget *parent = nullptr);

    // One e-book in the left list: thumbnail, title, subtitle and whether it is unlocked.
    class LibraryRow : public QAbstractButton
    {
    public:
        LibraryRow(const QString &title, const QString &subtitle, const QString &imageUrl, bool selected,
            bool locked, std::function<void()> onTap, QWidget *parent = nullptr);
        bool isSelected() const { return m_selected; }
        void setSelected(bool selected);
        bool isLocked() const { return m_locked; }

    protected:
        void paintEvent(QPaintEvent *event) override;

    private:
        bool m_selected;
        bool m_locked;
    };

    // One PDF file of an owned e-book; a click opens it.
    class PdfFileCard : public QAbstractButton
    {
    public:
        static constexpr int cardWidth = 260;
        PdfFileCard(const QString &title, std::function<void()> onTap, QWidget *parent = nullptr);
        QString title() const { return m_title; }

    protected:
        void paintEvent(QPaintEvent *event) override;
        void enterEvent(QEnterEvent *event) override;
        void leaveEvent(QEvent *event) override;

    private:
        QString m_title;
        bool m_hover = false;
    };

    // The notice for an item that is not owned: buy it in the mobile app to read it here.
    class LockedPurchasePanel : public ShellPage::EmptyState
    {
    public:
        LockedPurchasePanel(const QString &itemTitle, const QString &kindLabel, QWidget *parent = nullptr);
    };

    // The e-book's subject, else its short description, else "Ebook" (blank texts fall through).
    static QString _ebookTitle(const EbookModel &ebook);
    // Reloads page 1 of the e-books and the purchased e-books together.
    static QCoro::Task<> _refresh(EbookController *controller);

    std::optional<qint64> selectedId() const { return m_selectedId; }
    // The rows made now, in list order (those in view and around it).
    QList<LibraryRow *> rows() const;
    // The list of rows, or null while there is none (no e-books, or a failure).
    LazyColumn *list() const { return m_list; }
    QList<PdfFileCard *> fileCards() const { return m_fileCards; }
    ShellPage::SectionCard *detailCard() const { return m_detail; }

private:
    void _build();
    QWidget *_buildList();
    LibraryRow *_makeRow(int index);
    void _showDetail(const std::optional<EbookModel> &shown);
    ShellPage::SectionCard *_buildDetail(const std::optional<EbookModel> &shown);
    // A purchase record matches an e-book only by a present, equal id.
    const EbookPurchasesModel *_purchaseOf(const EbookModel &ebook) const;
    bool _isUnlocked(const EbookModel &ebook) const;
    void _select(std::optional<qint64> id);
    void _openFile(const FileList &file, const QString &ebookTitle) const;

    QPointer<EbookController> m_controller;
    std::optional<qint64> m_selectedId;
    // The lists shown, and where each purchase record lies by e-book id.
    QList<EbookModel> m_ebooks;
    QList<EbookPurchasesModel> m_purchased;
    QHash<qint64, qsizetype> m_purchaseAt;
    QPointer<LazyColumn> m_list;
    QVBoxLayout *m_listSlot = nullptr;
    QVBoxLayout *m_detailSlot = nullptr;
    QScrollArea *m_listScroll = nullptr;
    QScrollArea *m_detailScroll = nullptr;
    ShellPage::SectionCard *m_detail = nullptr;
    QList<PdfFileCard *> m_fileCards;
};
