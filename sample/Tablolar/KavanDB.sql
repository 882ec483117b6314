/* KavanDB.sql: ornek sema betigi; sistemi denemek icin yazilmistir, musteri semasinin tamami degildir. */
/* Aracin kendisinin olusturmadigi ama kullandigi tablolari kurar. Her parca bir go satiriyla kapanir. */
/* Calistirici / ile baslayan satirlari atladigi icin her aciklama tek satirlik bir blok yorumdur. */

/* Referans tablolari: aktarim doldurur ama olusturmaz. Bazi kolonlar eski genisliginde baslar. */

if not exists (select 1 from sysobjects where id = object_id('ALICISATICIILISKILERI') and type = 'U')
create table [dbo].[ALICISATICIILISKILERI] (
  KODU varchar(1) not null,
  ADI varchar(100) null,
  IPTAL bit null,
  constraint PK_ALICISATICIILISKILERI primary key (KODU))
go

if not exists (select 1 from sysobjects where id = object_id('ANTREPOLAR') and type = 'U')
create table [dbo].[ANTREPOLAR] (
  KODU varchar(9) not null,
  ADI varchar(100) null,
  IPTAL bit null,
  constraint PK_ANTREPOLAR primary key (KODU))
go

/* BANKALAR: SUBE 35 karakterle baslar; aktarim 50'ye genisletir ve ADRES kolonunu ekler. */
if not exists (select 1 from sysobjects where id = object_id('BANKALAR') and type = 'U')
create table [dbo].[BANKALAR] (
  KODU varchar(12) not null,
  ADI varchar(35) null,
  SUBE varchar(35) null,
  IPTAL bit null,
  constraint PK_BANKALAR primary key (KODU))
go

/* BASITUSULKODLARI: KODU 2 karakterle baslar; aktarim anahtari kaldirip 3'e genisletir. */
if not exists (select 1 from sysobjects where id = object_id('BASITUSULKODLARI') and type = 'U')
create table [dbo].[BASITUSULKODLARI] (
  KODU varchar(2) not null,
  ADI varchar(100) null,
  IPTAL bit null,
  constraint PK_BASITUSULKODLARI primary key (KODU))
go

if not exists (select 1 from sysobjects where id = object_id('BELGEKODLARI') and type = 'U')
create table [dbo].[BELGEKODLARI] (
  KODU varchar(4) not null,
  ADI varchar(255) null,
  IPTAL bit null,
  constraint PK_BELGEKODLARI primary key (KODU))
go

if not exists (select 1 from sysobjects where id = object_id('BEYANTURLERI') and type = 'U')
create table [dbo].[BEYANTURLERI] (
  KODU varchar(2) not null,
  ADI varchar(100) null,
  IPTAL bit null,
  constraint PK_BEYANTURLERI primary key (KODU))
go

if not exists (select 1 from sysobjects where id = object_id('DOVIZCINSLERI') and type = 'U')
create table [dbo].[DOVIZCINSLERI] (
  KODU varchar(3) not null,
  ADI varchar(100) null,
  IPTAL bit null,
  constraint PK_DOVIZCINSLERI primary key (KODU))
go

if not exists (select 1 from sysobjects where id = object_id('EKKODLAR') and type = 'U')
create table [dbo].[EKKODLAR] (
  KODU varchar(4) not null,
  ADI varchar(100) null,
  VERGIORANIT1 varchar(12) null,
  VERGIORANIT2 varchar(20) null,
  IPTAL bit null,
  constraint PK_EKKODLAR primary key (KODU))
go

if not exists (select 1 from sysobjects where id = object_id('GUMRUKLER') and type = 'U')
create table [dbo].[GUMRUKLER] (
  KODU varchar(6) not null,
  ADI varchar(100) null,
  IPTAL bit null,
  constraint PK_GUMRUKLER primary key (KODU))
go

if not exists (select 1 from sysobjects where id = object_id('LIMANLAR') and type = 'U')
create table [dbo].[LIMANLAR] (
  KODU varchar(5) not null,
  ADI varchar(100) null,
  IPTAL bit null,
  constraint PK_LIMANLAR primary key (KODU))
go

/* MUAFIYETLER: KODU 6 karakterle baslar; aktarim 6 -> 7 -> 10 zincirini anahtari yeniden kurarak yurutur. */
if not exists (select 1 from sysobjects where id = object_id('MUAFIYETLER') and type = 'U')
create table [dbo].[MUAFIYETLER] (
  KODU varchar(6) not null,
  ADI varchar(255) null,
  IPTAL bit null,
  constraint PK_MUAFIYETLER primary key (KODU))
go

/* ODEMEARACLARI: KODU 1 karakterle baslar ve 3'e genisletilir. Genisletme anahtari yeniden kurmadigi ve sunucu anahtara bagli kolonu degistirmedigi icin bu tabloda birincil anahtar yoktur. */
if not exists (select 1 from sysobjects where id = object_id('ODEMEARACLARI') and type = 'U')
create table [dbo].[ODEMEARACLARI] (
  KODU varchar(1) not null,
  ADI varchar(100) null,
  IPTAL bit null)
go

/* ODEMESEKILLERI: KODU 1 karakterle baslar; aktarim anahtari yeniden kurarak 2'ye genisletir. */
if not exists (select 1 from sysobjects where id = object_id('ODEMESEKILLERI') and type = 'U')
create table [dbo].[ODEMESEKILLERI] (
  KODU varchar(1) not null,
  ADI varchar(100) null,
  IPTAL bit null,
  constraint PK_ODEMESEKILLERI primary key (KODU))
go

/* OLCUBIRIMLERI: KODU 3 karakterle baslar ve 4'e genisletilir; ODEMEARACLARI gibi birincil anahtarsizdir. */
if not exists (select 1 from sysobjects where id = object_id('OLCUBIRIMLERI') and type = 'U')
create table [dbo].[OLCUBIRIMLERI] (
  KODU varchar(3) not null,
  ADI varchar(100) null,
  IPTAL bit null)
go

if not exists (select 1 from sysobjects where id = object_id('OZELLIKLER') and type = 'U')
create table [dbo].[OZELLIKLER] (
  KODU varchar(2) not null,
  ADI varchar(100) null,
  IPTAL bit null,
  constraint PK_OZELLIKLER primary key (KODU))
go

if not exists (select 1 from sysobjects where id = object_id('OZETBEYANTURLERI') and type = 'U')
create table [dbo].[OZETBEYANTURLERI] (
  KODU varchar(6) not null,
  ADI varchar(100) null,
  IPTAL bit null,
  constraint PK_OZETBEYANTURLERI primary key (KODU))
go

if not exists (select 1 from sysobjects where id = object_id('REJIMKODLARI') and type = 'U')
create table [dbo].[REJIMKODLARI] (
  KODU varchar(4) not null,
  ADI varchar(255) null,
  IPTAL bit null,
  constraint PK_REJIMKODLARI primary key (KODU))
go

if not exists (select 1 from sysobjects where id = object_id('TASIMAARACLARI') and type = 'U')
create table [dbo].[TASIMAARACLARI] (
  KODU varchar(1) not null,
  ADI varchar(100) null,
  IPTAL bit null,
  constraint PK_TASIMAARACLARI primary key (KODU))
go

if not exists (select 1 from sysobjects where id = object_id('TASIMASEKILLERI') and type = 'U')
create table [dbo].[TASIMASEKILLERI] (
  KODU varchar(2) not null,
  ADI varchar(100) null,
  IPTAL bit null,
  constraint PK_TASIMASEKILLERI primary key (KODU))
go

if not exists (select 1 from sysobjects where id = object_id('TEMINATTURLERI') and type = 'U')
create table [dbo].[TEMINATTURLERI] (
  KODU varchar(8) not null,
  ADI varchar(100) null,
  IPTAL bit null,
  constraint PK_TEMINATTURLERI primary key (KODU))
go

if not exists (select 1 from sysobjects where id = object_id('TESLIMSEKILLERI') and type = 'U')
create table [dbo].[TESLIMSEKILLERI] (
  KODU varchar(3) not null,
  ADI varchar(100) null,
  IPTAL bit null,
  constraint PK_TESLIMSEKILLERI primary key (KODU))
go

/* ULKELER: ISO_KOD_A2, ISO_KOD_A3 ve EFATURAULKEKOD kolonlarini aktarim ekler. */
if not exists (select 1 from sysobjects where id = object_id('ULKELER') and type = 'U')
create table [dbo].[ULKELER] (
  KODU varchar(3) not null,
  ADI varchar(100) null,
  IPTAL bit null,
  constraint PK_ULKELER primary key (KODU))
go

/* ULUSLARARASIANLASMALAR: KODU 5 karakterle baslar; aktarim anahtari yeniden kurarak 10'a genisletir. */
if not exists (select 1 from sysobjects where id = object_id('ULUSLARARASIANLASMALAR') and type = 'U')
create table [dbo].[ULUSLARARASIANLASMALAR] (
  KODU varchar(5) not null,
  ADI varchar(255) null,
  IPTAL bit null,
  constraint PK_ULUSLARARASIANLASMALAR primary key (KODU))
go

/* SOZLESMETURLERI: ADI 100 karakterle baslar; aktarim 255'e genisletir. */
if not exists (select 1 from sysobjects where id = object_id('SOZLESMETURLERI') and type = 'U')
create table [dbo].[SOZLESMETURLERI] (
  KODU varchar(2) not null,
  ADI varchar(100) null,
  IPTAL bit null,
  constraint PK_SOZLESMETURLERI primary key (KODU))
go

/* Istemci semasinin aracin kullandigi diger tablolari. */

/* ACTIVKEY: Istemci programinin veritabaninda saklanan kopyasi (ilk satir). */
if not exists (select 1 from sysobjects where id = object_id('ACTIVKEY') and type = 'U')
create table [dbo].[ACTIVKEY] (
  ACTIVKEYID int identity(1,1) not null,
  EXE image null,
  EXESIZE int null,
  EXEDATETIME datetime null,
  constraint PK_ACTIVKEY primary key (ACTIVKEYID))
go

/* SABITLER: Sabitler; DBVERSION istemci programinin derleme numarasidir. */
if not exists (select 1 from sysobjects where id = object_id('SABITLER') and type = 'U')
create table [dbo].[SABITLER] (
  SABITID int identity(1,1) not null,
  DBVERSION int null,
  constraint PK_SABITLER primary key (SABITID))
go

/* OZELBASLIK: Ozel izin listelerinin basliklari. */
if not exists (select 1 from sysobjects where id = object_id('OZELBASLIK') and type = 'U')
create table [dbo].[OZELBASLIK] (
  OZELBASLIKID int identity(1,1) not null,
  LISTEKODU varchar(10) null,
  ADI varchar(255) null,
  constraint PK_OZELBASLIK primary key (OZELBASLIKID))
go

/* OZEL: Ozel izin listelerinin satirlari. */
if not exists (select 1 from sysobjects where id = object_id('OZEL') and type = 'U')
create table [dbo].[OZEL] (
  OZELID int identity(1,1) not null,
  LISTEKODU varchar(10) null,
  GTIP varchar(16) null,
  ACIKLAMA varchar(255) null,
  constraint PK_OZEL primary key (OZELID))
go

/* DOSYALAR: Beyanname dosyalari; ODEMESEKLIKODU 1 karakterle baslar ve aktarimda 2'ye genisletilir. */
if not exists (select 1 from sysobjects where id = object_id('DOSYALAR') and type = 'U')
create table [dbo].[DOSYALAR] (
  DOSYAID int identity(1,1) not null,
  DOSYANO varchar(20) null,
  ODEMESEKLIKODU varchar(1) null,
  constraint PK_DOSYALAR primary key (DOSYAID))
go

/* YAZILAR: Serbest format yazilari; toplu yukleme tabloyu hazir bulmalidir. */
if not exists (select 1 from sysobjects where id = object_id('YAZILAR') and type = 'U')
create table [dbo].[YAZILAR] (
  YAZIID int identity(1,1) not null,
  ADI varchar(100) null,
  METIN ntext null,
  SONGUNCELLEME datetime null,
  constraint PK_YAZILAR primary key (YAZIID))
go

/* Ornek derleme numarasi: 508 ve uzeri GTIP uyarisini susturur. */
if not exists (select 1 from SABITLER)
insert into SABITLER (DBVERSION) values (512)
go
