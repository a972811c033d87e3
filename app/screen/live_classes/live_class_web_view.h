#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class WebView;

// The meeting service's web client of one class, in a web view that keeps nothing once it closes (no
// history, no cache) and lets only the meeting domain use the camera and microphone.
class LiveClassWebView : public QWidget
{
    Q_OBJECT
public:
    LiveClassWebView(QString title, QString address, QString studentName, QWidget *parent = nullptr);

    const QString title;
    const QString address;
    const QString studentName;

    bool loading() const { return m_loading; }
    WebView *view() const { return m_view; }
    void reload();

private:
    void _setLoading(bool loading);

    bool m_loading = true;
    WebView *m_view = nullptr;
    QWidget *m_bar = nullptr;
};
