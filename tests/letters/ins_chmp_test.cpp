// Tests of the field dialog on Qt's offscreen platform, shown through the scripted modal runner: its
// lists and two layouts, what each list inserts in either editor mode, double-click, "Ok" on the list
// with the focus, "Abandon" and the help key. Screenshots of both layouts go to /tmp.
#include "ins_chmp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QToolButton>
#include <functional>

#include "create_table.h"
#include "forms_test_support.h"

namespace missiva {
namespace {

class FieldDialog : public test::FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        owner.tel_mobile = "06 12 34 56 78";
        addAddress({{"NUMDESTI", "7"}, {"PRENOM", "Jean"}, {"DESTINATAI", "Dupont"}});
        dbase::Table& cour = data.Table_cour;
        cour.insert();
        cour.setValue("NUMDESTI", "7");
        cour.setValue("REFERENCE", "42");
        cour.setValue("SUJET", "Sujet de la table");
        cour.post();
        sources.address = &data.Table_adrs;
        sources.letter = &data.Table_cour;
        sources.subject = QStringLiteral("Objet de l'éditeur");
        sources.owner = &owner;
        sources.now = QDateTime(QDate(1998, 3, 5), QTime(9, 0));
    }
    void openDossierTable() {
        const std::string path = dir.file("data/succes.dbf");
        dbase::createTable(path,
                           {dbase::numberField("NUMDESTI", 10), dbase::numberField("DOSSIER", 10),
                            dbase::textField("OBJET", 40)},
                           {{"NUMDESTI", "NUMDESTI"}});
        dbase::Table& doss = data.Table_doss;
        doss.setTableName(path);
        doss.open();
        doss.insert();
        doss.setValue("NUMDESTI", "7");
        doss.setValue("DOSSIER", "12");
        doss.setValue("OBJET", "Succession");
        doss.post();
        sources.dossier = &doss;
    }
    // Runs the dialog with a script acting on it; returns what it leaves to insert.
    QString choose(int mode, std::function<void(TForm_ins_chmp&)> act) {
        fake.modalRunner.expect([act](QWidget& window) {
            auto* dialog = qobject_cast<TForm_ins_chmp*>(&window);
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
        });
        return chooseMergeField(sources, mode);
    }
    static QListWidget* listOf(TForm_ins_chmp& d, const QString& which) {
        if (which == QLatin1String("vous")) return d.ListBox_vous;
        if (which == QLatin1String("adrs")) return d.ListBox_adrs;
        if (which == QLatin1String("doss")) return d.ListBox_doss;
        return d.ListBox_cour;
    }
    static int rowOf(QListWidget* list, const QString& text) {
        const auto items = list->findItems(text, Qt::MatchExactly);
        if (items.isEmpty()) {
            ADD_FAILURE() << "no item " << text.toStdString();
            return -1;
        }
        return list->row(items.front());
    }
    static void doubleClick(QListWidget* list, int row) {
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QWidget* viewport = list->viewport();
        const QPointF local(at);
        const QPointF global(viewport->mapToGlobal(at));
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, local, global, Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &event);
        }
    }
    static void shoot(QWidget& window, const char* file) {
        window.grab().save(QStringLiteral("/tmp/") + QString::fromLatin1(file));
    }

    Settings owner;
    MergeSources sources;
};

TEST_F(FieldDialog, WithoutADossierTableTheLetterListAndButtonsStandAt294) {
    TForm_ins_chmp d(sources, 0);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("MISSIVA : Choisir le champ à insérer"));
    EXPECT_EQ(d.width(), 460);
    EXPECT_FALSE(d.ListBox_doss->isVisible());
    EXPECT_FALSE(d.Label_doss->isVisible());
    EXPECT_EQ(d.ListBox_cour->x(), 294);
    EXPECT_EQ(d.SpeedButton1->x(), 294);
    EXPECT_EQ(d.SpeedButton2->x(), 294);
    EXPECT_EQ(d.Label_cour->x(), 308);
    EXPECT_EQ(d.Label_vous->text(), QStringLiteral("Vous ....."));
    EXPECT_EQ(d.Label_adrs->text(), QStringLiteral("Fichier Adresse"));
    EXPECT_EQ(d.Label_cour->text(), QStringLiteral("Fichier Courriers"));
    EXPECT_EQ(d.SpeedButton1->text(), QStringLiteral("Ok"));
    EXPECT_EQ(d.SpeedButton2->text(), QStringLiteral("Abandon"));
    ASSERT_EQ(d.ListBox_vous->count(), 14);
    EXPECT_EQ(d.ListBox_vous->item(0)->text(), QStringLiteral("Votre Nom"));
    EXPECT_EQ(d.ListBox_vous->item(13)->text(), QStringLiteral("Votre Email"));
    ASSERT_EQ(d.ListBox_adrs->count(), data.Table_adrs.fieldCount());
    EXPECT_EQ(d.ListBox_adrs->item(0)->text(), QStringLiteral("NUMDESTI"));
    EXPECT_EQ(d.ListBox_adrs->item(3)->text(), QStringLiteral("DESTINATAI"));
    EXPECT_EQ(d.ListBox_cour->count(), 3);
    EXPECT_EQ(d.ListBox_cour->item(0)->text(), QStringLiteral("Courrier date de création"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{d.ListBox_vous, d.ListBox_adrs, d.ListBox_cour, d.SpeedButton2})
        EXPECT_LE(w->geometry().right(), d.width()) << w->objectName().toStdString();
    shoot(d, "ins_chmp_460.png");
}

TEST_F(FieldDialog, WithADossierTableTheDossierListShowsAndTheRestMovesTo440) {
    openDossierTable();
    TForm_ins_chmp d(sources, 0);
    d.show();
    EXPECT_EQ(d.width(), 606);
    EXPECT_TRUE(d.ListBox_doss->isVisible());
    EXPECT_TRUE(d.Label_doss->isVisible());
    EXPECT_EQ(d.Label_doss->text(), QStringLiteral("Fichier Dossiers"));
    EXPECT_EQ(d.Label_doss->x(), 320);
    EXPECT_EQ(d.Label_doss->y(), d.Label_cour->y());
    EXPECT_EQ(d.ListBox_cour->x(), 440);
    EXPECT_EQ(d.SpeedButton1->x(), 440);
    EXPECT_EQ(d.SpeedButton2->x(), 440);
    EXPECT_EQ(d.Label_cour->x(), 454);
    ASSERT_EQ(d.ListBox_doss->count(), 3);
    EXPECT_EQ(d.ListBox_doss->item(2)->text(), QStringLiteral("OBJET"));
    EXPECT_LE(d.ListBox_doss->geometry().right(), d.ListBox_cour->x());
    EXPECT_LE(d.SpeedButton2->geometry().right(), d.width());
    shoot(d, "ins_chmp_606.png");
}

TEST_F(FieldDialog, DoubleClickInsertsTheValueOrTheCodeByMode) {
    openDossierTable();
    struct Case {
        const char* list;
        const char* item;
        int mode;
        const char* inserted;
    };
    const Case cases[] = {
        {"vous", "Votre Tel Mobile", 0, " #O_TELMOBI"},
        {"vous", "Votre Tel Mobile", 2, " #O_TELMOBI"},
        {"vous", "Votre Tel Mobile", 1, " 06 12 34 56 78 "},
        {"vous", "Votre Société", 0, " #O_SOCIETE"},
        {"vous", "Votre Société", 1, " Votre Société "},
        {"adrs", "PRENOM", 0, " #PRENOM "},
        {"adrs", "PRENOM", 1, " Jean"},
        {"doss", "OBJET", 0, " #OBJET "},
        {"doss", "OBJET", 1, " Succession"},
        {"cour", "Courrier date de création", 0, " #DATE"},
        {"cour", "Courrier date de création", 1, " 05/03/1998 "},
        {"cour", "Courrier Référence", 0, " #REFERENCE"},
        {"cour", "Courrier Référence", 1, " 42 "},
        {"cour", "Courrier Sujet", 0, " #SUJET"},
        {"cour", "Courrier Sujet", 1, " Sujet de la table "},  // the stored subject
    };
    for (const Case& c : cases) {
        const QString inserted = choose(c.mode, [&](TForm_ins_chmp& d) {
            QListWidget* list = listOf(d, QString::fromLatin1(c.list));
            doubleClick(list, rowOf(list, QString::fromUtf8(c.item)));
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_EQ(inserted, QString::fromUtf8(c.inserted)) << c.list << " " << c.item << " mode " << c.mode;
    }
}

TEST_F(FieldDialog, OkInsertsFromTheListWithTheFocus) {
    // At opening the owner's list has the focus.
    EXPECT_EQ(choose(0,
                     [](TForm_ins_chmp& d) {
                         d.ListBox_vous->setCurrentRow(1);
                         d.ListBox_adrs->setCurrentRow(2);
                         test::clickButton(d, QStringLiteral("Ok"));
                     }),
              QStringLiteral(" #O_PRENOM"));
    EXPECT_EQ(choose(0,
                     [](TForm_ins_chmp& d) {
                         d.ListBox_vous->setCurrentRow(1);
                         d.ListBox_adrs->setFocus();
                         d.ListBox_adrs->setCurrentRow(3);
                         test::clickButton(d, QStringLiteral("Ok"));
                     }),
              QStringLiteral(" #DESTINATAI "));
    EXPECT_EQ(choose(1,
                     [](TForm_ins_chmp& d) {
                         d.ListBox_cour->setFocus();
                         d.ListBox_cour->setCurrentRow(1);
                         test::clickButton(d, QStringLiteral("Ok"));
                     }),
              QStringLiteral(" 42 "));
    // Nothing selected in the focused list: nothing to insert, the dialog closes.
    EXPECT_EQ(choose(0,
                     [](TForm_ins_chmp& d) {
                         d.ListBox_adrs->setCurrentRow(2);
                         d.ListBox_cour->setFocus();
                         test::clickButton(d, QStringLiteral("Ok"));
                         EXPECT_FALSE(d.isVisible());
                     }),
              QString());
}

TEST_F(FieldDialog, AbandonInsertsNothingAndF1OpensItsHelp) {
    EXPECT_EQ(choose(1,
                     [](TForm_ins_chmp& d) {
                         d.ListBox_vous->setCurrentRow(0);
                         QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
                         QCoreApplication::sendEvent(d.ListBox_vous, &f1);
                         EXPECT_TRUE(d.isVisible());
                         test::clickButton(d, QStringLiteral("Abandon"));
                         EXPECT_FALSE(d.isVisible());
                     }),
              QString());
    ASSERT_EQ(fake.helpViewer.openings().size(), 1u);
    EXPECT_EQ(fake.helpViewer.openings()[0].context, 17);
}

}  // namespace
}  // namespace missiva
