// Sonuc: how a command's outcome reaches the front that started it. The log keeps its exact
// lines; a command that logs a refusal or a failure (rather than throwing), or that stops
// because the person answered Cancel, also records it here. kavandb-cli turns it into its
// exit status; the window ignores it.
#pragma once

#include <QString>

class Sonuc {
public:
    enum class Durum { Tamam, Hata, Iptal };

    // A refusal or failure that the log reported; the first reason is kept.
    void hata(const QString& neden) {
        if (durum_ != Durum::Hata) neden_ = neden;
        durum_ = Durum::Hata;
    }
    // The person answered Cancel to a confirmation; a failure already recorded stays.
    void iptal() {
        if (durum_ == Durum::Tamam) durum_ = Durum::Iptal;
    }
    void sifirla() {
        durum_ = Durum::Tamam;
        neden_.clear();
    }

    Durum durum() const { return durum_; }
    const QString& neden() const { return neden_; }

private:
    Durum durum_ = Durum::Tamam;
    QString neden_;
};
