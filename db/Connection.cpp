// Connection: chooses the driver from the connection string when it opens. Error texts name
// the server or file at most: never the password, never the connection string itself.
#include "db/Connection.h"

#include "db/AccessDriver.h"
#include "db/ConnectionString.h"
#include "db/EmbeddedDriver.h"
#include "db/LayerError.h"
#include "db/OdbcConnectionString.h"
#include "db/OdbcDriver.h"
#include "common/Alinti.h"

#include <QDir>

namespace db {

namespace {

const QString kEmbeddedSource = QStringLiteral("(gömülü)");

bool isJetProvider(const QString& provider) {
    return provider.startsWith(QStringLiteral("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive);
}

// The server's own databases; user tables written there would be lost among its objects.
bool isSystemDatabase(const QString& name) {
    for (const char* system : {"master", "model", "msdb", "tempdb"})
        if (name.trimmed().compare(QLatin1String(system), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A dry run's statements must stay inside its transaction: once the server has ended it,
// the next statement would commit on its own.
DbError heldTransactionLost() {
    return layerError(
        QStringLiteral("Deneme çalışmasının işlemi sunucu tarafından sona erdirildi; bundan sonraki "
                       "komutlar veritabanına yazacağı için çalışma durduruldu. Yapılanlar geri "
                       "alındı."));
}

}  // namespace

Connection::Connection(QString toolFolder) : toolFolder_(std::move(toolFolder)) {}

Connection::~Connection() = default;

void Connection::setConnectionString(const QString& text) {
    if (transactionHeld_ && text == connectionString_) return;
    if (transactionHeld_) fail(heldTransactionLost());
    close();
    connectionString_ = text;
}

void Connection::open() {
    if (driver_) return;
    const auto pairs = parseConnectionString(connectionString_);
    const QString dataSource = pairs.value(QStringLiteral("data source"));
    if (userDatabaseOnly_) {
        const QString catalog = pairs.value(QStringLiteral("initial catalog"));
        if (catalog.trimmed().isEmpty())
            fail(layerError(QStringLiteral("Hedef veritabanının adı boş; komutlar master veritabanına yazmaz. "
                                           "\"Bağlantı Ayarları\" sayfasındaki \"Veritabanı\" kutusuna (ya da "
                                           "imcconnect.fle dosyasının 2. satırına) veritabanının adını yazın.")));
        if (isSystemDatabase(catalog))
            fail(layerError(QStringLiteral("Hedef veritabanı olarak sistem veritabanı \"%1\" verilmiş; komutlar "
                                           "sistem veritabanlarına yazmaz. \"Bağlantı Ayarları\" sayfasında "
                                           "aracın kendi veritabanının adını verin.")
                                .arg(catalog.trimmed())));
    }
    if (isJetProvider(pairs.value(QStringLiteral("provider")))) {
        try {
            driver_ = std::make_unique<AccessDriver>(dataSource);
        } catch (const DbError& e) {
            fail(e);
        }
        ++session_;
        return;
    }
    // FreeTDS would answer in English ("Could not find Servername or server parameter").
    if (dataSource.trimmed().isEmpty())
        fail(
            layerError(QStringLiteral("Sunucu adı boş: \"Bağlantı Ayarları\" sayfasındaki \"Sunucu\" kutusuna (ya da "
                                      "imcconnect.fle dosyasının 1. satırına) sunucunun adını ya da gömülü sunucu "
                                      "için (gömülü) yazın.")));
    if (dataSource.compare(kEmbeddedSource, Qt::CaseInsensitive) != 0) {
        try {
            driver_ = std::make_unique<OdbcDriver>(odbcConnectionString(connectionString_, odbcDriverName(toolFolder_)),
                                                   common::alinti(dataSource));
        } catch (const DbError& e) {
            fail(e);
        }
        ++session_;
        return;
    }
    QString catalog = pairs.value(QStringLiteral("initial catalog"));
    if (catalog.compare(QStringLiteral("master"), Qt::CaseInsensitive) == 0) catalog.clear();
    try {
        driver_ = std::make_unique<EmbeddedDriver>(QDir(toolFolder_).filePath(QStringLiteral("data")), catalog,
                                                   pairs.value(QStringLiteral("user id")));
    } catch (const DbError& e) {
        fail(e);
    }
    ++session_;
}

void Connection::close() {
    if (!driver_ || transactionHeld_) return;
    // A server rolls back what a closing session left open; so do we, and a failure of that
    // rollback changes nothing for the caller, whose connection is gone either way.
    if (driver_->inTransaction()) {
        try {
            driver_->rollback();
        } catch (const DbError&) {}
    }
    driver_.reset();
}

bool Connection::isOpen() const { return driver_ != nullptr; }

void Connection::beginTransaction() {
    try {
        driver().beginTransaction();
    } catch (const DbError& e) {
        fail(e);
    }
}

void Connection::commit() {
    try {
        driver().commit();
    } catch (const DbError& e) {
        fail(e);
    }
}

void Connection::rollback() {
    try {
        driver().rollback();
    } catch (const DbError& e) {
        fail(e);
    }
}

bool Connection::inTransaction() const { return driver_ && driver_->inTransaction(); }

Driver& Connection::driver() {
    if (transactionHeld_ && !inTransaction()) fail(heldTransactionLost());
    open();
    return *driver_;
}

void Connection::fail(const DbError& error) {
    errors_ = error.errors();
    throw error;
}

QList<ResultSet> Connection::execute(const QString& batch, const QList<QVariant>& parameters) {
    try {
        return driver().execute(batch, parameters);
    } catch (const DbError& e) {
        fail(e);
    }
}

std::optional<TableDef> Connection::describeTable(const QString& name) {
    try {
        return driver().describeTable(name);
    } catch (const DbError& e) {
        fail(e);
    }
}

std::unique_ptr<Cursor> Connection::openCursor(const QString& select, const QList<QVariant>& parameters) {
    try {
        return driver().openCursor(select, parameters);
    } catch (const DbError& e) {
        fail(e);
    }
}

qint64 Connection::rowsAffected() { return driver_ ? driver_->rowsAffected() : -1; }

QList<Message> Connection::messages() const { return driver_ ? driver_->messages() : QList<Message>(); }

QVariant Connection::lastIdentity() {
    try {
        return driver().lastIdentity();
    } catch (const DbError& e) {
        fail(e);
    }
}

}  // namespace db
