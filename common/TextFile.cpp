// Whole-file text reading and writing for settings, scripts and delivered data files.
#include "common/TextFile.h"

#include "common/Cp1254.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    // What current editors write: UTF-8 without a mark. Only a file that is valid UTF-8 and
    // holds a multi-byte sequence is taken so; plain ASCII reads the same either way, and a
    // code page 1254 file with Turkish letters is never valid UTF-8 in practice.
    Utf8Denetci denetci;
    if (denetci.besle(bytes) && denetci.utf8()) return QString::fromUtf8(bytes);
    return fromCp1254(bytes);
}

// Why a file cannot be written, in Turkish, naming the folder when it is the folder's fault.
QString yazmaNedeni(const QString& path) {
    const QFileInfo bilgi(path);
    const QString klasor = QDir::cleanPath(bilgi.absolutePath());
    const QFileInfo klasorBilgisi(klasor);
    QString neden = QStringLiteral("disk dolu ya da erişilemiyor");
    if (bilgi.isDir())
        neden = QStringLiteral("bu bir klasör, dosya değil");
    else if (!klasorBilgisi.exists())
        neden = QStringLiteral("klasör bulunamadı: %1").arg(klasor);
    else if (!klasorBilgisi.isDir())
        neden = QStringLiteral("klasör sanılan yol bir dosya: %1").arg(klasor);
    else if (!klasorBilgisi.isWritable() || (bilgi.exists() && !bilgi.isWritable()))
        neden = QStringLiteral("yazma izni yok");
    return QStringLiteral("Dosya yazılamadı: %1 (%2)").arg(path, neden);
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

// Why a file cannot be read, in Turkish (Qt's own reasons are English).
QString okumaNedeni(const QString& path) {
    const QFileInfo bilgi(path);
    QString neden = QStringLiteral("okunamadı");
    if (bilgi.isDir())
        neden = QStringLiteral("bu bir klasör, dosya değil");
    else if (!bilgi.isReadable())
        neden = QStringLiteral("okuma izni yok");
    return QStringLiteral("Dosya okunamadı: %1 (%2)").arg(path, neden);
}

bool Utf8Denetci::besle(const QByteArray& block) {
    for (const char ch : block) {
        if (!gecerli_) return false;
        const uchar b = uchar(ch);
        if (kalan_ > 0) {
            if ((b & 0xC0) != 0x80) gecerli_ = false;
            --kalan_;
        } else if (b >= 0x80) {
            cokBaytli_ = true;
            if (b >= 0xC2 && b <= 0xDF)
                kalan_ = 1;
            else if (b >= 0xE0 && b <= 0xEF)
                kalan_ = 2;
            else if (b >= 0xF0 && b <= 0xF4)
                kalan_ = 3;
            else
                gecerli_ = false;
        }
    }
    return gecerli_;
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.exists()) throw FileError(QStringLiteral("Dosya bulunamadı: %1").arg(path), path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) throw FileError(okumaNedeni(path), path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) throw FileError(okumaNedeni(path), path);
    return bytes;
}

QStringList readFirstLines(const QString& path, int count) {
    QFile file(path);
    if (!file.exists()) throw FileError(QStringLiteral("Dosya bulunamadı: %1").arg(path), path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) throw FileError(okumaNedeni(path), path);
    // Blocks until count line ends are in (a CR may still pair with an LF) or a cap is
    // reached: whatever else the file holds is never read.
    constexpr qint64 kBlok = 4096;
    constexpr qint64 kSinir = 1 << 20;
    QByteArray bytes;
    while (!file.atEnd() && bytes.size() < kSinir) {
        const QByteArray blok = file.read(kBlok);
        if (blok.isEmpty()) break;
        bytes += blok;
        if (bytes.count('\n') + bytes.count('\r') > 2 * count) break;
    }
    if (file.error() != QFileDevice::NoError) throw FileError(okumaNedeni(path), path);
    // A block may end inside a multi-byte character; cut back to the last whole line.
    if (!file.atEnd()) {
        const qsizetype son = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
        if (son >= 0) bytes.truncate(son + 1);
    }
    return splitLines(bytes).mid(0, count);
}

QStringList readLines(const QString& path) { return splitLines(readBytes(path)); }

void writeLines(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += toCp1254(line);
        bytes += "\r\n";
    }
    // Written whole or not at all, so a full disk never leaves half a settings file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(yazmaNedeni(path), path);
}

}  // namespace common
