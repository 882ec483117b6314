// Start-up steps shared by the window and the command-line front.
#include "core/Baslangic.h"

#include "core/Ayarlar.h"
#include "core/Modul.h"

#include <QLocale>

void sayiBiciminiSabitle() {
    // Turkish already writes "1.234,5"; the default locale is fixed once, so later changes
    // of the desktop's regional settings do not reach it.
    QLocale bicim(QLocale::Turkish, QLocale::Turkey);
    bicim.setNumberOptions(QLocale::DefaultNumberOptions);
    QLocale::setDefault(bicim);
}

void baslangic(Modul& modul, const QStringList& arguments) {
    sayiBiciminiSabitle();
    modul.PARAMETRE = arguments.isEmpty() ? QString() : arguments.first();
    AyarlariYukle(modul);
}
