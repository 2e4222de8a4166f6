#pragma once
// The read-only web service of the kitchen: the wall page (/kitchen, its data at
// /api/kitchen) and the ward pages (/ward/<code>, data at /api/ward/<code>, the sticker
// check at /api/ward/<code>/qr?code=...). GET only; every other method is refused.
//
// One database read serves every open page: the wall's data is read at most once per
// refresh interval, whatever the number of pages asking, and kept; when a read fails the
// last data is served with its own time stamp and "ok": false, so the pages keep it
// readable and grey it out once it is older than a minute.
//
// The service runs in the program's one event loop. The query helpers let the loop run
// while a statement waits, so a request can arrive in the middle of a read: it is served
// from what is kept, and never starts a second read.
#include "data/Error.h"
#include "kitchen/core/store/KitchenStore.h"
#include "web/WallData.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponse;

namespace galloran
{

class WebError : public Error
{
public:
    using Error::Error;
};

struct WebSettings {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 8417;
    // TLS: both files given (PEM), or neither (plain HTTP behind the hospital's proxy).
    QString certificateFile;
    QString keyFile;
    // Seconds between two reads of the database (1..10).
    int refreshSeconds = 5;
    // The program's settings file: meal times and cut-offs.
    QString settingsFile;
};

// The settings section of the web service.
QString WebSection();

// "ADDRESS:PORT" ("127.0.0.1:8417", "0.0.0.0:80", "[::1]:8417"); none when it is not one.
std::optional<std::pair<QHostAddress, quint16>> ParseListenAddress(const QString& text);

// Section WEB of the settings file: LISTEN (default 127.0.0.1:8417), CERT and KEY (PEM
// files), REFRESH (seconds, 1..10, default 5). Throws WebError for a bad LISTEN, only
// one of CERT and KEY, or a REFRESH out of range.
WebSettings ReadWebSettings(const QString& iniFile);

class WebService : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebService)
public:
    // The service reads the hospital database through the process's connection (TDSDM)
    // and the kitchen store `store`, which must outlive it.
    WebService(KitchenStore& store, WebSettings settings, QObject* parent = nullptr);
    ~WebService() override;

    // Starts listening. Returns the port (the one chosen when the settings say 0). Throws
    // WebError when the address cannot be bound or the certificate cannot be read.
    quint16 listen();

    // How many times the wall's data was read from the database (tests, the bench).
    int wallReads() const { return m_wallReads; }

private:
    struct Kept {
        QJsonObject data;   // the last data read (empty: none yet)
        QDateTime dataAt;   // when it was read
        QElapsedTimer tried; // since the last attempt (invalid: never tried)
        bool ok = false;    // the last attempt succeeded
    };

    QHttpServerResponse kitchenData();
    QHttpServerResponse wardData(const QString& ward, const QHttpServerRequest& request);
    QHttpServerResponse wardQr(const QString& ward, const QHttpServerRequest& request);
    // The wall's or a ward's data, read again when the kept data is older than the
    // refresh interval and no read is running.
    QHttpServerResponse serveKept(Kept& kept, const std::function<QJsonObject()>& read);
    // The kept data of a ward's page. Held by pointer: a request that arrives during a
    // read may add another ward's entry, and the one being read must stay where it is.
    std::shared_ptr<Kept> keptOf(const QString& ward);
    bool tokenOpens(const QString& ward, const QHttpServerRequest& request);
    bool due(const Kept& kept) const;

    KitchenStore& m_store;
    WebSettings m_settings;
    std::unique_ptr<QHttpServer> m_server;
    ChangeAges m_ages;
    Kept m_wall;
    QHash<QString, std::shared_ptr<Kept>> m_wards;
    bool m_reading = false;
    int m_wallReads = 0;
};

} // namespace galloran
