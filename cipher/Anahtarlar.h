// The four cipher keys of a deployment. They are settings, not literals of the logic: the
// defaults below are what every delivered file is scrambled with, and a "anahtarlar.ini"
// beside the tool (or KAVANDB_ANAHTARLAR naming another file) overrides any of them.
#pragma once

#include <QString>

namespace cipher {

struct Anahtarlar {
    QString ayarlar;  // password line of the settings file
    QString veri;     // delivered reference data files
    QString gtip;     // tariff descriptions
    QString mevzuat;  // non-PDF legislation documents

    static Anahtarlar varsayilan();
    // Defaults, overridden by the file's "ayarlar=", "veri=", "gtip=", "mevzuat=" lines (blanks
    // around the name and the value ignored). Throws common::FileError when the file cannot be
    // read or one of these names has an empty value.
    static Anahtarlar yukle(const QString& toolFolder);
};

}  // namespace cipher
