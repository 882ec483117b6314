// A tool folder of its own for every provisioning test: a temporary directory (the tool's
// folder inside it may hold odd characters), the embedded server in its "data" folder, and a
// Modul whose settings point at that server.
#pragma once

#include "core/Ayarlar.h"
#include "tests/support/AracOrtami.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class ProvisioningTest : public AracOrtami {
protected:
    // subfolder: the tool's folder inside the temporary directory.
    void kur(const QString& subfolder = QStringLiteral("arac")) {
        ASSERT_TRUE(temp.isValid());
        klasor = temp.path() + u'/' + subfolder;
        ASSERT_TRUE(QDir().mkpath(klasor));
        modulKur(klasor, QStringLiteral("KavanDB"));
    }
    void SetUp() override { kur(); }

    void betikYaz(const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(klasor + QStringLiteral("/Tablolar")));
        QFile f(klasor + QStringLiteral("/Tablolar/KavanDB.sql"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The rows of a SELECT on the target database, one tab-joined string each.
    QStringList sorgu(const QString& select) {
        QStringList rows;
        for (const QStringList& satir : satirlar(select)) rows << satir.join(u'\t');
        return rows;
    }
    void calistir(const QString& batch) { sql(batch); }
    // Opens the target connection on the chosen database by the settings' own template.
    void hedefeBaglan() {
        hedefBaglantisiniKur(*modul);
        modul->KavanDB.open();
    }

    QTemporaryDir temp;
    QString klasor;
};
