// The part every command test shares: a Modul on a tool folder with a recording Pencere, its
// settings pointing at the embedded server as the settings page would (or, under
// KAVAN_TEST_SURUCU=odbc, at a kavandb-sunucu on the same folder reached through ODBC), and ways
// to run SQL on the target database and read rows back. Fixtures add their own folder and
// database set-up.
#pragma once

#include "core/Modul.h"
#include "tests/support/TestPenceresi.h"
#include "tests/support/TestSunucusu.h"
#include "tests/support/Yazdir.h"

#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

class AracOrtami : public ::testing::Test {
protected:
    // A new Modul on folder, its target the embedded server's database ad. Over ODBC the
    // server is started on the first folder given.
    void modulKur(const QString& folder, const QString& ad);
    // Points the settings (and ActiveDatabaseName) at database ad of the server.
    void veritabaniSec(const QString& ad);
    // CREATE DATABASE [ad] through the master connection, with no script involved.
    void bosVeritabani(const QString& ad);

    // Runs one batch on the target database.
    void sql(const QString& batch);
    // Every row of a SELECT on the target database, each value as text ("" for NULL).
    QList<QStringList> satirlar(const QString& select);
    // The first value of the first row (invalid when there is no row or it is NULL).
    QVariant deger(const QString& select);

    // The server goes before the derived fixtures' folders, its clients before it.
    void TearDown() override;

    // The password of "sa" on the server started over ODBC (the embedded engine takes any).
    static inline const QString kSunucuSifresi = QStringLiteral("Test=Şifre}1");

    testortam::TestSunucusu sunucu;
    TestPenceresi pencere;
    std::unique_ptr<Modul> modul;
};
