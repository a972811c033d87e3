#pragma once

#include <QWidget>

// A centred spinner over a message: a list that is still loading.
class LoadingState : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingState(const QString &message, QWidget *parent = nullptr);
};
