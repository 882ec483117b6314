// Where the deployment's cipher keys come from. The defaults live here and nowhere else.
#include "cipher/Anahtarlar.h"

#include "common/Paths.h"
#include "common/TextFile.h"

#include <QFileInfo>

namespace cipher {

Anahtarlar Anahtarlar::varsayilan() {
    return {QStringLiteral("93071"), QStringLiteral("MELVI"), QStringLiteral("QNUM47"), QStringLiteral("QNUM81")};
}

Anahtarlar Anahtarlar::yukle(const QString& toolFolder) {
    Anahtarlar a = varsayilan();
    QString path = qEnvironmentVariable("KAVANDB_ANAHTARLAR");
    if (path.isEmpty()) path = common::withTrailingSeparator(toolFolder) + QStringLiteral("anahtarlar.ini");
    if (!QFileInfo::exists(path)) return a;
    const QStringList lines = common::readLines(path);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || line.trimmed().startsWith(u'#')) continue;
        const QString name = line.left(eq).trimmed().toLower();
        // As in any ini file, blanks around "=" and the value are not part of it.
        const QString value = line.mid(eq + 1).trimmed();
        QString* hedef = name == u"ayarlar"   ? &a.ayarlar
                         : name == u"veri"    ? &a.veri
                         : name == u"gtip"    ? &a.gtip
                         : name == u"mevzuat" ? &a.mevzuat
                                              : nullptr;
        if (!hedef) continue;
        // An empty key would scramble nothing and read every file as junk.
        if (value.isEmpty())
            throw common::FileError(QStringLiteral("%1 dosyasının %2. satırında \"%3\" anahtarı boş bırakılmış.")
                                        .arg(path)
                                        .arg(i + 1)
                                        .arg(name),
                                    path);
        *hedef = value;
    }
    return a;
}

}  // namespace cipher
