#include "common/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace common {

QString withTrailingSeparator(const QString& folder) {
    QString f = QDir::fromNativeSeparators(folder);
    if (f.isEmpty()) f = QStringLiteral(".");
    if (!f.endsWith(u'/')) f += u'/';
    return f;
}

QString asciiUpper(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z') c = QChar(char16_t(u - 32));
    }
    return out;
}

QString findFileIgnoringCase(const QString& folder, const QString& name) {
    const QString exact = withTrailingSeparator(folder) + name;
    if (QFileInfo::exists(exact)) return exact;
    const QString wanted = asciiUpper(name);
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (asciiUpper(entry) == wanted) return withTrailingSeparator(folder) + entry;
    return exact;
}

}  // namespace common
