// The table and column routines on a real database: the widening chain with the key rebuilt,
// the guards that make a repeated call harmless, defaults written into existing rows, and a
// missing table or a non-table name that must send nothing.
#include "tests/support/Fixture.h"

#include "provisioning/Kolonlar.h"

namespace {

using provisioning::KolonDegistir;
using provisioning::KolonEkle;
using provisioning::KolonEkleVarsayilanli;
using provisioning::TabloVar;

class KolonlarTest : public ProvisioningTest {
protected:
    void SetUp() override {
        ProvisioningTest::SetUp();
        bosVeritabani(QStringLiteral("KavanDB"));
        hedefeBaglan();
    }
    QString boy(const QString& tablo, const QString& kolon) {
        const QStringList r =
            sorgu(QStringLiteral("select length from syscolumns where id = object_id('%1') and name = '%2'")
                      .arg(tablo, kolon));
        return r.isEmpty() ? QStringLiteral("yok") : r.first();
    }
    QStringList anahtar(const QString& tablo) {
        return sorgu(QStringLiteral("select name from sysobjects where parent_obj = object_id('%1') and xtype = 'PK'")
                         .arg(tablo));
    }
    QString kimlik(const QString& tablo) {
        return sorgu(QStringLiteral("select id from sysobjects where name = '%1'").arg(tablo)).value(0);
    }
};

TEST_F(KolonlarTest, WidensTheKeySixToSevenToTenWithTheKeyRecreated) {
    calistir(
        "create table MUAFIYETLER (KODU varchar(6) not null, ADI varchar(40) null, "
        "constraint PK_MUAFIYETLER primary key (KODU))");
    calistir("insert into MUAFIYETLER (KODU, ADI) values ('123456', 'bir')");

    KolonDegistir(*modul, "MUAFIYETLER", "KODU", 6, 7, "NOT NULL", true, "PK_MUAFIYETLER");
    EXPECT_EQ(boy("MUAFIYETLER", "KODU"), "7");
    KolonDegistir(*modul, "MUAFIYETLER", "KODU", 7, 10, "NOT NULL", true, "PK_MUAFIYETLER");
    EXPECT_EQ(boy("MUAFIYETLER", "KODU"), "10");
    EXPECT_EQ(modul->ImCommand.text(),
              "if exists (select 1 from  sysobjects where  id = object_id('MUAFIYETLER') and type = 'U')  "
              "ALTER TABLE [dbo].[MUAFIYETLER] ADD constraint PK_MUAFIYETLER primary key (KODU)");
    EXPECT_FALSE(modul->ImQuery.isOpen());

    EXPECT_EQ(anahtar("MUAFIYETLER"), QStringList{"PK_MUAFIYETLER"});
    calistir("insert into MUAFIYETLER (KODU, ADI) values ('1234567890', 'on')");
    EXPECT_THROW(calistir("insert into MUAFIYETLER (KODU, ADI) values ('123456', 'yine')"), db::DbError);
    EXPECT_EQ(sorgu("select ADI from MUAFIYETLER where KODU = '123456'"), QStringList{"bir"});
}

// A change refused after the key was dropped (here the re-created key would sit on a column
// the call made nullable) leaves the table as it was: key and width both back.
TEST_F(KolonlarTest, ARefusedChangeKeepsTheKeyAndTheOldWidth) {
    calistir("create table T (KODU varchar(6) not null, ADI varchar(40) null, constraint PK_T primary key (KODU))");
    calistir("insert into T (KODU, ADI) values ('123456', 'bir')");
    try {
        KolonDegistir(*modul, "T", "KODU", 6, 7, "NULL", true, "PK_T");
        FAIL() << "the key on a nullable column must be refused";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.errors().value(0).number, 8111);
    }
    EXPECT_EQ(anahtar("T"), QStringList{"PK_T"});
    EXPECT_EQ(boy("T", "KODU"), "6");
    EXPECT_FALSE(modul->KavanDB.inTransaction());
    // The next call finds the old width and completes the change.
    KolonDegistir(*modul, "T", "KODU", 6, 7, "NOT NULL", true, "PK_T");
    EXPECT_EQ(boy("T", "KODU"), "7");
    EXPECT_EQ(anahtar("T"), QStringList{"PK_T"});
    EXPECT_EQ(sorgu("select ADI from T where KODU = '123456'"), QStringList{"bir"});
}

TEST_F(KolonlarTest, AnyLengthButTheOldOneChangesNothingAndKeepsTheKey) {
    calistir("create table T (KODU varchar(8) not null, ADI varchar(40) null, constraint PK_T primary key (KODU))");
    modul->ImCommand.setText("önceki");
    KolonDegistir(*modul, "T", "KODU", 6, 7, "NOT NULL", true, "PK_T");
    KolonDegistir(*modul, "T", "YOKKOLON", 6, 7, "NOT NULL", true, "PK_T");
    EXPECT_EQ(modul->ImCommand.text(), "önceki");
    EXPECT_EQ(boy("T", "KODU"), "8");
    EXPECT_EQ(anahtar("T"), QStringList{"PK_T"});

    KolonDegistir(*modul, "T", "ADI", 40, 80, "NULL", false, QString());
    EXPECT_EQ(boy("T", "ADI"), "80");
    EXPECT_EQ(modul->ImCommand.text(),
              "if exists (select 1 from  syscolumns where  name = 'ADI' AND id = " + kimlik("T") +
                  " and length = 40) ALTER TABLE [dbo].[T] ALTER COLUMN ADI varchar(80) NULL");
}

TEST_F(KolonlarTest, KolonEkleSendsTheGuardedStatementAndRepeatsHarmlessly) {
    calistir("create table BANKALAR (KODU varchar(12) not null, constraint PK_BANKALAR primary key (KODU))");
    KolonEkle(*modul, "BANKALAR", "ADRES", "varchar(130)", "null");
    EXPECT_EQ(boy("BANKALAR", "ADRES"), "130");
    EXPECT_EQ(modul->ImCommand.text(),
              "if not exists (select 1 from syscolumns where name = 'ADRES' AND id = " + kimlik("BANKALAR") +
                  ") ALTER TABLE [dbo].[BANKALAR] ADD ADRES varchar(130) null");
    EXPECT_NO_THROW(KolonEkle(*modul, "BANKALAR", "ADRES", "varchar(130)", "null"));
    EXPECT_EQ(sorgu("select name from syscolumns where id = object_id('BANKALAR') order by colid"),
              (QStringList{"KODU", "ADRES"}));
    EXPECT_FALSE(modul->ImQuery.isOpen());
}

TEST_F(KolonlarTest, DefaultIsWrittenIntoEveryExistingRow) {
    calistir(
        "create table KKDFMUAFIYET (KODU varchar(16) not null, ADI varchar(182) null, "
        "constraint PK_KKDFMUAFIYET primary key (KODU))");
    calistir("insert into KKDFMUAFIYET (KODU) values ('1')");
    calistir("insert into KKDFMUAFIYET (KODU) values ('2')");

    KolonEkleVarsayilanli(*modul, "KKDFMUAFIYET", "HARIC", "bit", "null", "0");
    EXPECT_TRUE(modul->ImCommand.text().endsWith("ADD HARIC bit null DEFAULT 0 WITH VALUES"));
    EXPECT_EQ(sorgu("select KODU from KKDFMUAFIYET where HARIC = 0 order by KODU"), (QStringList{"1", "2"}));
    EXPECT_NO_THROW(KolonEkleVarsayilanli(*modul, "KKDFMUAFIYET", "HARIC", "bit", "null", "0"));
}

TEST_F(KolonlarTest, MissingTableSendsNothingAndRaisesNothing) {
    modul->ImCommand.setText("önceki");
    EXPECT_NO_THROW(KolonEkle(*modul, "YOKTABLO", "A", "int", "null"));
    EXPECT_NO_THROW(KolonEkleVarsayilanli(*modul, "YOKTABLO", "A", "bit", "null", "0"));
    EXPECT_NO_THROW(KolonDegistir(*modul, "YOKTABLO", "KODU", 6, 7, "NOT NULL", true, "PK_YOKTABLO"));
    EXPECT_EQ(modul->ImCommand.text(), "önceki");
    EXPECT_FALSE(TabloVar(*modul, "YOKTABLO"));
    EXPECT_FALSE(modul->ImQuery.isOpen());
}

TEST_F(KolonlarTest, TabloVarIsTrueOnlyForAUserTable) {
    calistir("create table T (KODU varchar(4) not null, constraint PK_T primary key (KODU))");
    EXPECT_TRUE(TabloVar(*modul, "T"));
    EXPECT_FALSE(TabloVar(*modul, "PK_T"));
    EXPECT_FALSE(modul->AQQryGenel.isOpen());
}

TEST_F(KolonlarTest, RefusedStatementStopsTheCaller) {
    calistir("create table T (KODU varchar(6) not null, constraint PK_T primary key (KODU))");
    EXPECT_THROW(KolonDegistir(*modul, "T", "KODU", 6, 7, "NOT NULL", true, "PK_YANLIS"), db::DbError);
    EXPECT_EQ(boy("T", "KODU"), "6");
    EXPECT_EQ(anahtar("T"), QStringList{"PK_T"});
    EXPECT_THROW(KolonEkle(*modul, "T", "A", "tanimsiztip", "null"), db::DbError);
}

}  // namespace
