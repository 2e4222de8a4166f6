#pragma once
// A headless Chromium driven through chromium-driver (the W3C WebDriver protocol over
// HTTP): open a page, run a script in it, type into a field, take a screenshot. Runs as
// root in a container too (no sandbox there) and needs no display.
#include "TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

namespace webtest
{

// A port nobody listens on now.
inline quint16 FreePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

class Browser
{
public:
    // Whether chromium and its driver are installed.
    static bool available()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("chromedriver")).isEmpty() &&
               !chromium().isEmpty();
    }
    static QString chromium()
    {
        for (const char* name : {"chromium", "chromium-browser"}) {
            const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!path.isEmpty())
                return path;
        }
        return {};
    }

    // Starts the driver and a browser session; false (with `error`) when either fails.
    bool start(QString* error)
    {
        m_port = FreePort();
        m_driver.setProcessChannelMode(QProcess::MergedChannels);
        m_driver.start(QStandardPaths::findExecutable(QStringLiteral("chromedriver")),
                       {QStringLiteral("--port=%1").arg(m_port)});
        if (!m_driver.waitForStarted(20000)) {
            *error = QStringLiteral("chromedriver did not start");
            return false;
        }
        // Wait for the driver to answer.
        const bool up = testsupport::waitUntil(
            [this] { return call("GET", QStringLiteral("/status"), {}).contains("value"); }, 20000);
        if (!up) {
            *error = QStringLiteral("chromedriver does not answer: ") +
                     QString::fromUtf8(m_driver.readAll());
            return false;
        }
        const QJsonObject options{
            {QStringLiteral("binary"), chromium()},
            {QStringLiteral("args"),
             QJsonArray{QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                        QStringLiteral("--disable-gpu"), QStringLiteral("--disable-dev-shm-usage"),
                        QStringLiteral("--no-first-run"), QStringLiteral("--lang=th-TH"),
                        QStringLiteral("--window-size=1920,1080"),
                        QStringLiteral("--user-data-dir=") + m_profile.path()}}};
        const QJsonObject caps{
            {QStringLiteral("capabilities"),
             QJsonObject{{QStringLiteral("alwaysMatch"),
                          QJsonObject{{QStringLiteral("browserName"), QStringLiteral("chrome")},
                                      {QStringLiteral("goog:chromeOptions"), options}}}}}};
        const QJsonObject answer = call("POST", QStringLiteral("/session"), caps);
        m_session = answer.value(QStringLiteral("value"))
                        .toObject()
                        .value(QStringLiteral("sessionId"))
                        .toString();
        if (m_session.isEmpty()) {
            *error = QStringLiteral("no browser session: ") +
                     QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
            return false;
        }
        return true;
    }

    ~Browser()
    {
        if (!m_session.isEmpty())
            call("DELETE", QStringLiteral("/session/") + m_session, {});
        m_driver.terminate();
        m_driver.waitForFinished(10000);
    }

    void open(const QString& url)
    {
        session("POST", QStringLiteral("/url"), QJsonObject{{QStringLiteral("url"), url}});
    }

    // Runs `script` (a function body; `return` gives the value) in the page.
    QJsonValue run(const QString& script)
    {
        return session("POST", QStringLiteral("/execute/sync"),
                       QJsonObject{{QStringLiteral("script"), script},
                                   {QStringLiteral("args"), QJsonArray()}})
            .value(QStringLiteral("value"));
    }

    // Types `text` into the element `css` as a keyboard (or a USB scanner) would.
    void type(const QString& css, const QString& text)
    {
        const QJsonObject found =
            session("POST", QStringLiteral("/element"),
                    QJsonObject{{QStringLiteral("using"), QStringLiteral("css selector")},
                                {QStringLiteral("value"), css}})
                .value(QStringLiteral("value"))
                .toObject();
        const QString id = found.value(found.keys().value(0)).toString();
        session("POST", QStringLiteral("/element/%1/value").arg(id),
                QJsonObject{{QStringLiteral("text"), text}});
    }

    // Saves a screenshot of the page as a PNG file; false when none came.
    bool screenshot(const QString& path)
    {
        const QByteArray png = QByteArray::fromBase64(
            session("GET", QStringLiteral("/screenshot"), {}).value(QStringLiteral("value")).toString().toLatin1());
        QFile f(path);
        return !png.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(png) == png.size();
    }

private:
    QJsonObject session(const QByteArray& method, const QString& path, const QJsonObject& body)
    {
        return call(method, QStringLiteral("/session/") + m_session + path, body);
    }

    QJsonObject call(const QByteArray& method, const QString& path, const QJsonObject& body)
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply* reply =
            method == "GET" || method == "DELETE"
                ? m_net.sendCustomRequest(request, method)
                : m_net.sendCustomRequest(request, method, QJsonDocument(body).toJson());
        testsupport::waitUntil([reply] { return reply->isFinished(); }, 120000);
        const QJsonObject out = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return out;
    }

    QTemporaryDir m_profile;
    QProcess m_driver;
    quint16 m_port = 0;
    QString m_session;
    QNetworkAccessManager m_net;
};

} // namespace webtest
