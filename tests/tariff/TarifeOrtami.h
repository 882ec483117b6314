// Fixture of the tariff tests: the reference tables' tool folder and database, plus the
// catalog of a table as "name type" texts and delivered files written byte for byte.
#pragma once

#include "tests/support/Ortam.h"

#include "core/Modul.h"

#include <QFile>

class TarifeOrtami : public ReftablesOrtami {
protected:
    // "GTIP varchar(16)", "OIZ1 smallint", ... in column order; empty when the table is missing.
    QStringList kolonlar(const QString& tablo) {
        QStringList out;
        const auto t = modul->KavanDB.describeTable(tablo);
        if (!t) return out;
        for (const db::FieldInfo& f : t->columns) out.append(f.name + u' ' + tipMetni(f));
        return out;
    }

    static QString tipMetni(const db::FieldInfo& f) {
        switch (f.type) {
        case db::FieldType::VarChar: return QStringLiteral("varchar(%1)").arg(f.size);
        case db::FieldType::SmallInt: return QStringLiteral("smallint");
        case db::FieldType::Int: return QStringLiteral("int");
        case db::FieldType::NText: return QStringLiteral("ntext");
        default: return QStringLiteral("?");
        }
    }

    void baytlar(const QString& ad, const QByteArray& icerik) {
        QFile f(klasor.filePath(QStringLiteral("Tablolar/") + ad));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(icerik);
    }
};
