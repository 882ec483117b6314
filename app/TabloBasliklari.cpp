// The single-table list's captions as the product shows them, odd spellings included
// ("Uluslararasi", "Il", "DRV_Olçü", "DRV_İs"): the list position is what the update command uses.
#include "app/TabloBasliklari.h"

QStringList tabloBasliklari() {
    // clang-format off
    static const QStringList basliklar = {
        QStringLiteral("Alıcı Satıcı İlişkileri Tablosu"),        //  0
        QStringLiteral("Antrepo Kodları Tablosu"),                //  1
        QStringLiteral("Bankalar Tablosu"),                       //  2
        QStringLiteral("Basit Usül Kodları Tablosu"),             //  3
        QStringLiteral("Belge Kodları Tablosu"),                  //  4
        QStringLiteral("Beyan Türleri Tablosu"),                  //  5
        QStringLiteral("Döviz Cinsleri Tablosu"),                 //  6
        QStringLiteral("Ek Kodlar Tablosu"),                      //  7
        QStringLiteral("Gümrükler Tablosu"),                      //  8
        QStringLiteral("Gümrükler Deniz Tablosu"),                //  9
        QStringLiteral("Limanlar Tablosu"),                       // 10
        QStringLiteral("Limanlar Türkiye Tablosu"),               // 11
        QStringLiteral("Muafiyetler Tablosu"),                    // 12
        QStringLiteral("Ödeme Araçları Tablosu"),                 // 13
        QStringLiteral("Ödeme Şekilleri Tablosu"),                // 14
        QStringLiteral("Ölçü Birimleri Tablosu"),                 // 15
        QStringLiteral("Özellikler Tablosu"),                     // 16
        QStringLiteral("Özet Beyan Türleri Tablosu"),             // 17
        QStringLiteral("Rejim Kodları Tablosu"),                  // 18
        QStringLiteral("Taşıma Araçları Tablosu"),                // 19
        QStringLiteral("Taşıma Şekilleri Tablosu"),               // 20
        QStringLiteral("Teminat Türleri Tablosu"),                // 21
        QStringLiteral("Teslim Şekilleri Tablosu"),               // 22
        QStringLiteral("Ülkeler Tablosu"),                        // 23
        QStringLiteral("Uluslararasi Anlaşmalar Tablosu"),        // 24
        QStringLiteral("Uluslararası Sözleşmeler Tablosu"),       // 25
        QStringLiteral("GTIP Tablosu"),                           // 26
        QStringLiteral("Ambarlar Tablosu"),                       // 27
        QStringLiteral("Ambalaj Kodları Tablosu"),                // 28
        QStringLiteral("İplik Kodları Tablosu"),                  // 29
        QStringLiteral("Genel Sekreterlikler Tablosu"),           // 30
        QStringLiteral("İTKİB GTIP Tablosu"),                     // 31
        QStringLiteral("Gümrük Ambalaj Kodları Tablosu"),         // 32
        QStringLiteral("KDV Kodları Tablosu"),                    // 33
        QStringLiteral("Kullanılmış Eşya Belirteçleri Tablosu"),  // 34
        QStringLiteral("Vergiler Tablosu"),                       // 35
        QStringLiteral("Eşyanın Giriş/Çıkış Amaçları"),           // 36
        QStringLiteral("KKDF Muafiyet Listesi"),                  // 37
        QStringLiteral("STM İl Kodları"),                         // 38
        QStringLiteral("Özel İzinler"),                           // 39
        QStringLiteral("DRV_Beyan Türleri"),                      // 40
        QStringLiteral("DRV_Masraf Tipleri"),                     // 41
        QStringLiteral("DRV_Olçü Birimleri"),                     // 42
        QStringLiteral("DRV_Hat Türleri"),                        // 43
        QStringLiteral("DRV_İs Birimleri"),                       // 44
        QStringLiteral("DRV_Üretim Yerleri"),                     // 45
        QStringLiteral("DRV_Muhatap Türleri"),                    // 46
        QStringLiteral("DRV_Fiyatlandırma Koşulları"),            // 47
        QStringLiteral("DRV_Operasyon Grupları"),                 // 48
        QStringLiteral("DRV_Plant"),                              // 49
        QStringLiteral("DRV_Geliş Gönderim Amacı"),               // 50
        QStringLiteral("Ardiye Hesap Link"),                      // 51
        QStringLiteral("EGGS Eşya Geri Geliş Nedenleri"),         // 52
        QStringLiteral("TAREKS_Belge Kodları"),                   // 53
        QStringLiteral("TAREKS_Muafiyet Kodları"),                // 54
        QStringLiteral("TAREKS_Dinamik Türleri"),                 // 55
        QStringLiteral("TAREKS_Dinamikler"),                      // 56
        QStringLiteral("Il Kodları Tablosu"),                     // 57
        QStringLiteral("MARS_Vasıta Cinsleri"),                   // 58
        QStringLiteral("MARS_Doviz Cinsleri"),                    // 59
        QStringLiteral("KDV İstisnaları"),                        // 60
        QStringLiteral("Sipariş Türleri"),                        // 61
    };
    // clang-format on
    return basliklar;
}
