// Where the deployment's cipher keys come from. The defaults live here and nowhere else.
#include "cipher/Anahtarlar.h"

#include "common/Paths.h"
#include "common/TextFile.h"

#include <QFileInfo>

namespace cipher {

Anahtarlar Anahtarlar::varsayilan() {
    return {QStringLiteral("93071"), QStringLiteral("MELVI"), QStringLiteral("QNUM47"),
            QStringLiteral("QNUM81")};
}

Anahtarlar Anahtarlar::yukle(const QString& toolFolder) {
    Anahtarlar a = varsayilan();
    QString path = qEnvironmentVariable("KAVANDB_ANAHTARLAR");
    if (path.isEmpty()) path = common::withTrailingSeparator(toolFolder) + QStringLiteral("anahtarlar.ini");
    if (!QFileInfo::exists(path)) return a;
    for (const QString& line : common::readLines(path)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || line.trimmed().startsWith(u'#')) continue;
        const QString name = line.left(eq).trimmed().toLower();
        // The value is taken as written: a key may hold spaces at its ends.
        const QString value = line.mid(eq + 1);
        if (name == u"ayarlar") a.ayarlar = value;
        else if (name == u"veri") a.veri = value;
        else if (name == u"gtip") a.gtip = value;
        else if (name == u"mevzuat") a.mevzuat = value;
    }
    return a;
}

}  // namespace cipher
