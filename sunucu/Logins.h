// The server's logins, kept in sunucu.ini beside the tool: each login with a salted,
// slow hash of its password (PBKDF2-HMAC-SHA256), never the password itself. A login is
// matched case-insensitively with Turkish letter case, as under Turkish_CI_AS. The file is
// read again when it changes, so logins added or removed apply without a restart.
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace sunucu {

// A refusal with a Turkish message for "HATA: ..." (bad name, unreadable file, ...).
class LoginError : public std::runtime_error {
public:
    explicit LoginError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

class Logins {
public:
    // path: the sunucu.ini file; read at once (a missing file is an empty list).
    explicit Logins(const QString& path);

    QStringList names() const;
    // Adds or replaces the login; writes the file at once (replacing it whole).
    void add(const QString& login, const QString& password);
    // Removes the login and writes the file; throws LoginError when it is not there.
    void remove(const QString& login);
    // True when the login exists and the password matches its stored hash. A match is
    // remembered for this process (as a keyed digest, not the password), so that a client
    // that connects often pays the slow hash once. Thread-safe.
    bool verify(const QString& login, const QString& password) const;

    // A narrow ODBC client (FreeTDS's ANSI calls) reads the login fields as ISO-8859-1, so
    // the UTF-8 bytes a person typed arrive one character each ("ÅŸ" for "ş"). Such a field
    // read back as UTF-8 is what was typed; a null string when the field is not of that shape.
    static QString typedAsUtf8(const QString& field);

    // PBKDF2-HMAC-SHA256 with one 32-byte block (exposed for its test vectors).
    static QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations);

private:
    struct Entry {
        QString login;
        QString record;  // "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>"
    };
    int find(const QString& login) const;
    void load();
    void write();
    QString fileStamp() const;

    QString path_;
    QList<Entry> entries_;
    QString loadedStamp_;  // modification time, size and creation time of the file read
    QByteArray cacheKey_;
    mutable QMutex cacheMutex_;  // guards entries_ too: verify() reloads a changed file
    mutable QSet<QByteArray> verified_;
};

}  // namespace sunucu
