// Table and column maintenance on the target connection. The statements are the system's
// fixed texts with the caller's fixed names in them, spacing kept as the client schema's
// tools always sent it. Nothing is caught: a refused statement stops the calling command.
#include "provisioning/Kolonlar.h"

#include "core/Modul.h"
#include "db/Transaction.h"

#include <optional>

namespace provisioning {
namespace {

// The lookup matches the name alone, whatever kind of object carries it.
std::optional<QString> tabloKimligi(Modul& modul, const QString& tablo) {
    modul.ImQuery.close();
    modul.ImQuery.setSql(QStringLiteral("SELECT id FROM SYSOBJECTS WHERE name = '") + tablo + u'\'');
    modul.ImQuery.open();
    if (modul.ImQuery.recordCount() <= 0) return std::nullopt;
    return modul.ImQuery.asString(QStringLiteral("id"));
}

// Shared by both column additions: the guard, then the ALTER read back from the command.
void kolonuEkle(Modul& modul, const QString& tablo, const QString& kolon, const QString& ek) {
    const std::optional<QString> kimlik = tabloKimligi(modul, tablo);
    if (!kimlik) {
        modul.ImQuery.close();
        return;
    }
    modul.ImCommand.setText(QStringLiteral("if not exists (select 1 from syscolumns where name = '") + kolon +
                            QStringLiteral("' AND id = ") + *kimlik + u')');
    modul.ImCommand.setText(modul.ImCommand.text() + QStringLiteral(" ALTER TABLE [dbo].[") + tablo +
                            QStringLiteral("] ADD ") + kolon + u' ' + ek);
    modul.ImCommand.execute();
    modul.ImQuery.close();
}

QString tabloVarsa(const QString& tablo) {
    return QStringLiteral("if exists (select 1 from  sysobjects where  id = object_id('") + tablo +
           QStringLiteral("') and type = 'U') ") + QStringLiteral(" ALTER TABLE [dbo].[") + tablo + u']';
}

}  // namespace

bool TabloVar(Modul& modul, const QString& TabloAdi) {
    modul.AQQryGenel.close();
    modul.AQQryGenel.setSql(QStringLiteral("select 1 from  sysobjects where  id = object_id('") + TabloAdi +
                            QStringLiteral("') and   type = 'U'"));
    modul.AQQryGenel.open();
    const bool var = modul.AQQryGenel.recordCount() > 0;
    modul.AQQryGenel.close();
    return var;
}

void KolonEkle(Modul& modul, const QString& tablo, const QString& kolon, const QString& tip, const QString& bosluk) {
    kolonuEkle(modul, tablo, kolon, tip + u' ' + bosluk);
}

void KolonEkleVarsayilanli(Modul& modul, const QString& tablo, const QString& kolon, const QString& tip,
                           const QString& bosluk, const QString& varsayilan) {
    kolonuEkle(modul, tablo, kolon,
               tip + u' ' + bosluk + QStringLiteral(" DEFAULT ") + varsayilan + QStringLiteral(" WITH VALUES"));
}

void KolonDegistir(Modul& modul, const QString& tablo, const QString& kolon, quint16 eskiBoy, quint16 yeniBoy,
                   const QString& bosluk, bool anahtariYenile, const QString& anahtarAdi) {
    const QString eski = QString::number(eskiBoy);
    const std::optional<QString> kimlik = tabloKimligi(modul, tablo);
    modul.ImQuery.close();
    if (!kimlik) return;

    modul.ImQuery.setSql(QStringLiteral("select 1 from  syscolumns where  name = '") + kolon +
                         QStringLiteral("' AND id = ") + *kimlik + QStringLiteral(" and length = ") + eski);
    modul.ImQuery.open();
    const bool eslesti = modul.ImQuery.recordCount() > 0;
    modul.ImQuery.close();
    // Only the exact old length moves on, so a chain of calls walks a column forward one
    // release at a time and a column already at the new length is left alone.
    if (!eslesti) return;

    // The server refuses to alter a column its primary key depends on, hence the key goes
    // first. Drop, change and re-creation are one transaction: a refused change must not
    // leave the table without its key, which no later call would bring back.
    db::Transaction islem(modul.KavanDB);
    if (anahtariYenile) {
        modul.ImCommand.setText(tabloVarsa(tablo) + QStringLiteral(" DROP constraint ") + anahtarAdi);
        modul.ImCommand.execute();
    }
    if (const std::optional<QString> yeniKimlik = tabloKimligi(modul, tablo)) {
        modul.ImCommand.setText(QStringLiteral("if exists (select 1 from  syscolumns where  name = '") + kolon +
                                QStringLiteral("' AND id = ") + *yeniKimlik + QStringLiteral(" and length = ") + eski +
                                u')');
        modul.ImCommand.setText(modul.ImCommand.text() + QStringLiteral(" ALTER TABLE [dbo].[") + tablo +
                                QStringLiteral("] ALTER COLUMN ") + kolon + QStringLiteral(" varchar(") +
                                QString::number(yeniBoy) + QStringLiteral(") ") + bosluk);
        modul.ImCommand.execute();
    }
    modul.ImQuery.close();
    if (anahtariYenile) {
        modul.ImCommand.setText(tabloVarsa(tablo) + QStringLiteral(" ADD constraint ") + anahtarAdi +
                                QStringLiteral(" primary key (") + kolon + u')');
        modul.ImCommand.execute();
    }
    islem.commit();
}

}  // namespace provisioning
