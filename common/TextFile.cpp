// Whole-file text reading and writing for settings, scripts and delivered data files.
#include "common/TextFile.h"

#include "common/Cp1254.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace common {

FileError::FileError(const QString& message, const QString& path)
    : std::runtime_error(message.toStdString()), path_(path) {}

namespace {

QString decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder d(QStringConverter::Utf8);
        return d(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringConverter::Utf16LE);
        return d(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringConverter::Utf16BE);
        return d(bytes.mid(2));
    }
    return fromCp1254(bytes);
}

}  // namespace

QStringList splitLines(const QByteArray& bytes) {
    const QString text = decode(bytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.exists()) throw FileError(QStringLiteral("Dosya bulunamadı: %1").arg(path), path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Dosya okunamadı: %1 (%2)").arg(path, file.errorString()), path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Dosya okunamadı: %1 (%2)").arg(path, file.errorString()), path);
    return bytes;
}

QStringList readLines(const QString& path) {
    return splitLines(readBytes(path));
}

void writeLines(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += toCp1254(line);
        bytes += "\r\n";
    }
    // Written whole or not at all, so a full disk never leaves half a settings file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(QStringLiteral("Dosya yazılamadı: %1 (%2)").arg(path, file.errorString()), path);
}

}  // namespace common
