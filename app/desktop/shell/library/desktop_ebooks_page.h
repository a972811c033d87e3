#pragma once

#include <QWidget>

// Ebooks (page 6): the e-book library, with the PDF files of the selected e-book when it is owned.
class DesktopEbooksPage : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopEbooksPage(QWidget *parent = nullptr);
};
