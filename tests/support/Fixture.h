// A tool folder of its own for every test: a temporary directory, the embedded server in its
// "data" folder, and a Modul whose settings point at that server as the settings page would.
#pragma once

#include "core/Ayarlar.h"
#include "core/Modul.h"
#include "tests/support/TestPenceresi.h"
#include "tests/support/Yazdir.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>


class ProvisioningTest : public ::testing::Test {
protected:
    // subfolder: the tool's folder inside the temporary directory (may hold odd characters).
    void kur(const QString& subfolder = QStringLiteral("arac")) {
        ASSERT_TRUE(temp.isValid());
        klasor = temp.path() + u'/' + subfolder;
        ASSERT_TRUE(QDir().mkpath(klasor));
        modul = std::make_unique<Modul>(klasor, pencere);
        veritabaniSec(QStringLiteral("KavanDB"));
    }
    void SetUp() override { kur(); }

    void veritabaniSec(const QString& ad) {
        modul->Edit1 = QStringLiteral("(gömülü)");
        modul->Edit2 = ad;
        modul->Edit3 = QStringLiteral("sa");
        modul->Edit4 = QString();
        modul->ActiveDatabaseName = ad;
    }

    void betikYaz(const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(klasor + QStringLiteral("/Tablolar")));
        QFile f(klasor + QStringLiteral("/Tablolar/KavanDB.sql"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A fresh database through the master connection, with no script involved.
    void bosVeritabani(const QString& ad) {
        masterBaglantisiniKur(*modul);
        db::Command create(modul->DBMaster);
        create.setText(QStringLiteral("CREATE DATABASE [") + QString(ad).replace(u']', QStringLiteral("]]")) + u']');
        create.execute();
        modul->DBMaster.close();
    }

    // Runs one statement on the target database and returns its rows, one tab-joined string each.
    QStringList sorgu(const QString& sql) {
        db::Query q(modul->KavanDB);
        q.setSql(sql);
        q.open();
        QStringList rows;
        for (; !q.eof(); q.next()) {
            QStringList values;
            for (const QString& field : q.fieldNames()) values << q.asString(field);
            rows << values.join(u'\t');
        }
        return rows;
    }
    void calistir(const QString& sql) {
        db::Command c(modul->KavanDB);
        c.setText(sql);
        c.execute();
    }
    // Opens the target connection on the chosen database by the settings' own template.
    void hedefeBaglan() {
        hedefBaglantisiniKur(*modul);
        modul->KavanDB.open();
    }

    QTemporaryDir temp;
    QString klasor;
    TestPenceresi pencere;
    std::unique_ptr<Modul> modul;
};

