// Text files in and out, as the tool and its deliveries write them: code page 1254 unless a
// UTF-8 or UTF-16 byte-order mark says otherwise, or the file is valid UTF-8 holding at least
// one multi-byte sequence (UTF-8 without a mark); lines end at CR LF, LF or CR. Files the
// tool writes are code page 1254, CR LF after every line, no byte-order mark.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace common {

// The file layer's error: a message in Turkish naming the path (or the folder at fault).
class FileError : public std::runtime_error {
public:
    FileError(const QString& message, const QString& path);
    const QString& path() const { return path_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    QString path_;
};

// Decodes bytes (BOM honoured, else UTF-8 when valid and not plain ASCII, else code page 1254) and splits at CR LF, LF
// or CR. A final line break does not make an extra empty line.
QStringList splitLines(const QByteArray& bytes);
// Reads a whole file as lines; throws FileError when it is missing or unreadable.
QStringList readLines(const QString& path);
// The first count lines only; the rest of the file is not read (a huge file costs nothing).
// Throws FileError when it is missing or unreadable.
QStringList readFirstLines(const QString& path, int count);
// "Dosya okunamadı: <path> (<why>)", the why in Turkish (Qt's own reasons are English).
QString okumaNedeni(const QString& path);
// Whether bytes without a byte-order mark are UTF-8: valid UTF-8 holding a multi-byte
// sequence. Fed block by block, so a file can be judged without holding it.
class Utf8Denetci {
public:
    // False as soon as the bytes so far cannot be UTF-8.
    bool besle(const QByteArray& block);
    // After the last block: valid, complete and not plain ASCII.
    bool utf8() const { return gecerli_ && kalan_ == 0 && cokBaytli_; }

private:
    int kalan_ = 0;  // continuation bytes still expected
    bool gecerli_ = true;
    bool cokBaytli_ = false;
};
// Reads a whole file as bytes; throws FileError when it is missing or unreadable.
QByteArray readBytes(const QString& path);
// Writes the lines in code page 1254 with CR LF after each, replacing the file; throws FileError.
void writeLines(const QString& path, const QStringList& lines);

}  // namespace common
