// Tests of the merge fields on a real data set: a correspondent in Adresses.dbf, a letter in
// Courrier.dbf and, for some cases, a dossier table; the French date pattern; values put into RTF
// source as RTF text.
#include "merge_fields.h"

#include <gtest/gtest.h>

#include <QTextDocument>

#include "create_table.h"
#include "forms_test_support.h"
#include "rich_text.h"

namespace missiva {
namespace {

class MergeFields : public test::FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        owner.nom = "Martin";
        owner.prenom = "Émile";
        owner.tel_mobile = "06 12 34 56 78";
        owner.format_date = "jjmmaa";
        addAddress({{"NUMDESTI", "7"},
                    {"TITRE", "Monsieur"},
                    {"PRENOM", "Jean"},
                    {"DESTINATAI", "Dupont"},
                    {"VILLE", "PARIS"}});
        letter(
            {{"NUMDESTI", "7"}, {"REFERENCE", "42"}, {"SUJET", "Sujet de la table"}, {"EMIS_RECU", "Emis"}});
        sources.address = &data.Table_adrs;
        sources.letter = &data.Table_cour;
        sources.subject = QStringLiteral("Objet de l'éditeur");
        sources.owner = &owner;
        sources.now = QDateTime(QDate(1998, 3, 5), QTime(9, 41, 7));
    }

    void letter(std::initializer_list<std::pair<const char*, const char*>> values) {
        dbase::Table& t = data.Table_cour;
        t.insert();
        for (auto [field, text] : values) t.setValue(field, text);
        t.post();
    }
    void setAddressField(const char* field, const std::string& text) {
        data.Table_adrs.setValue(field, text);
        data.Table_adrs.post();
    }
    void openDossierTable() {
        const std::string path = dir.file("data/succes.dbf");
        dbase::createTable(path,
                           {dbase::numberField("NUMDESTI", 10), dbase::numberField("DOSSIER", 10),
                            dbase::textField("OBJET", 40)},
                           {{"NUMDESTI", "NUMDESTI"}});
        data.Table_doss.setTableName(path);
        data.Table_doss.open();
        data.Table_doss.insert();
        data.Table_doss.setValue("NUMDESTI", "7");
        data.Table_doss.setValue("DOSSIER", "12");
        data.Table_doss.setValue("OBJET", "Succession");
        data.Table_doss.post();
        sources.dossier = &data.Table_doss;
    }
    QString merged(const QString& text) {
        QString t = text;
        replaceFields(t, sources);
        return t;
    }

    Settings owner;
    MergeSources sources;
};

TEST_F(MergeFields, PlainTextCodesAreReplacedByTheCatalogue) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Bonjour #PRENOM, merci", "Bonjour Jean, merci"},
        {"#prenom et #Prenom et #pReNoM", "Jean et Jean et Jean"},
        {"#PRENOMS et #PRENOM_ restent, #PRENOM non", "#PRENOMS et #PRENOM_ restent, Jean non"},
        {"un # seul, un #, puis #DESTINATAI", "un # seul, un #, puis Dupont"},
        {"##PRENOM#", "#Jean#"},
        {"#PRENOMé", "Jeané"},  // an accented letter ends the name
        {"#INCONNU #PRENOM", "#INCONNU Jean"},
        {"#DATE", "050398"},
        {"#SUJET", "Objet de l'éditeur"},
        {"#NUMDESTI-#REFERENCE", "7-42"},
        {"[#DOSSIER]", "[]"},  // the letter's own, empty
        {"#EMIS_RECU #VILLE", "Emis PARIS"},
        {"#O_NOM #o_prenom #O_TELMOBI #O_SOCIETE", "Martin Émile 06 12 34 56 78 Votre Société"},
        {"#DATEVERROU.", "."},
        {"", ""},
        {"#", "#"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(merged(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST_F(MergeFields, EmptyValuesVanishAndTheScanGoesOn) {
    owner.nom.clear();
    setAddressField("PRENOM", "");
    EXPECT_EQ(merged(QStringLiteral("#O_NOM #DESTINATAI, #PRENOM, fin")), QStringLiteral(" Dupont, , fin"));
    EXPECT_EQ(merged(QStringLiteral("#O_NOM#DESTINATAI")), QStringLiteral("Dupont"));
    EXPECT_EQ(merged(QStringLiteral("##O_NOM#PRENOM#DESTINATAI")), QStringLiteral("#Dupont"));
}

TEST_F(MergeFields, LongEarlyValuesLeaveNoLaterCodeBehind) {
    const std::string notes(3000, 'n');
    setAddressField("NOTES", notes);
    QString text;
    QString expected;
    for (int i = 0; i < 20; ++i) {
        text += QStringLiteral("#NOTES #PRENOM #O_NOM\r\n");
        expected += QString::fromStdString(notes) + QStringLiteral(" Jean Martin\r\n");
    }
    EXPECT_EQ(merged(text), expected);
}

TEST_F(MergeFields, AValueIsNotScannedAgain) {
    setAddressField("PRENOM", "#DESTINATAI et #");
    EXPECT_EQ(merged(QStringLiteral("#PRENOM #VILLE")), QStringLiteral("#DESTINATAI et # PARIS"));
}

TEST_F(MergeFields, RowlessAndClosedTablesGiveEmptyValues) {
    addAddress({{"NUMDESTI", "8"}, {"DESTINATAI", "Sans lettre"}});  // the current row; no letter of its own
    ASSERT_EQ(data.Table_cour.recNo(), 0u);
    EXPECT_EQ(merged(QStringLiteral("#DESTINATAI [#REFERENCE] [#SUJET]")),
              QStringLiteral("Sans lettre [] [Objet de l'éditeur]"));
    data.Table_cour.close();
    EXPECT_EQ(merged(QStringLiteral("[#REFERENCE] [#EMETTEUR] #PASUNCHAMP")),
              QStringLiteral("[] [] #PASUNCHAMP"));
    sources.letter = nullptr;
    EXPECT_EQ(merged(QStringLiteral("[#REFERENCE]")), QStringLiteral("[#REFERENCE]"));
}

TEST_F(MergeFields, DossierCodesReadTheDossierTableWhileOneIsOpen) {
    openDossierTable();
    EXPECT_EQ(merged(QStringLiteral("#DOSSIER : #OBJET, #NUMDESTI")), QStringLiteral("12 : Succession, 7"));
    data.Table_doss.close();
    EXPECT_EQ(merged(QStringLiteral("[#DOSSIER] #OBJET")), QStringLiteral("[] #OBJET"));
}

TEST_F(MergeFields, DatePatternUsesFrenchLettersAndNames) {
    const QDateTime when(QDate(1998, 3, 5), QTime(9, 4, 7));
    struct Case {
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"jjmmaa", "050398"},
        {"jj/mm/aaaa", "05/03/1998"},
        {"j/m/aa", "5/3/98"},
        {"jjjj j mmmm aaaa", "jeudi 5 mars 1998"},
        {"dd.mm.yyyy", "05.03.1998"},
        {"JJ", "JJ"},  // capital J is no date letter
        {"jj 'le' mm", "05 le 03"},
        {"hh:nn:ss", "09:04:07"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatMergeDate(when, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected))
            << c.pattern;
    EXPECT_EQ(formatMergeDate(when, QStringLiteral("mmm")),
              QLocale(QLocale::French).monthName(3, QLocale::ShortFormat));

    owner.format_date = "jj/mm/aaaa";
    EXPECT_EQ(merged(QStringLiteral("Paris, le #DATE")), QStringLiteral("Paris, le 05/03/1998"));
    sources.now = QDateTime();  // no moment given: the clock's
    EXPECT_EQ(merged(QStringLiteral("#DATE")), QStringLiteral("15/03/2024"));
}

TEST_F(MergeFields, OwnerNamesAndValuesGoTogetherInCatalogueOrder) {
    const QStringList& names = ownerFieldNames();
    ASSERT_EQ(names.size(), 14);
    EXPECT_EQ(names.front(), QStringLiteral("O_NOM"));
    EXPECT_EQ(names.back(), QStringLiteral("O_EMAIL"));
    owner.email = "emile@martin.fr";
    owner.codep = "75001";
    EXPECT_EQ(ownerValue(owner, static_cast<int>(names.indexOf(QStringLiteral("O_EMAIL")))),
              QStringLiteral("emile@martin.fr"));
    EXPECT_EQ(ownerValue(owner, static_cast<int>(names.indexOf(QStringLiteral("O_CODEP")))),
              QStringLiteral("75001"));
    EXPECT_EQ(ownerValue(owner, 14), QString());
    EXPECT_EQ(mergeValue(QStringLiteral("O_TELDOMI"), sources), QStringLiteral("Votre Tel Domicile"));
    EXPECT_EQ(mergeValue(QStringLiteral("INCONNU"), sources), std::nullopt);
}

// A value is RTF text inside RTF source: whatever it holds, the letter still reads as RTF and shows it.
TEST_F(MergeFields, ValuesGoIntoRtfSourceAsText) {
    setAddressField("DESTINATAI", "Dupont {x} \\par } é\\");
    setAddressField("PRENOM", "ééé#PRENOM");
    setAddressField("NOTES", "ligne un\r\nligne deux\nligne trois");
    QTextDocument source;
    fromStoredForm(source, QByteArrayLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}}\r\n"
                                             "\\pard\\f0\\fs20 Cher #DESTINATAI,\\par\r\n"
                                             "\\pard\\b #PRENOM #TITRE\\b0\\par\r\n#NOTES\r\n}"));
    QString text = QString::fromLatin1(toStoredForm(source));
    replaceFields(text, sources);
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\\rtf1")));
    for (QChar c : text) EXPECT_LT(c.unicode(), 0x80);
    QTextDocument result;
    fromStoredForm(result, text.toLatin1());
    EXPECT_EQ(result.toPlainText(), QStringLiteral("Cher Dupont {x} \\par } é\\,\n"
                                                   "ééé#PRENOM Monsieur\n"
                                                   "ligne un\nligne deux\nligne trois"));
    // In plain text the same values go in as they stand.
    EXPECT_EQ(merged(QStringLiteral("À #DESTINATAI")), QStringLiteral("À Dupont {x} \\par } é\\"));
}

}  // namespace
}  // namespace missiva
