// The address book's record pages: controls, their names and places.
#include "address_pages.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "adresse.h"
#include "button_glyphs.h"
#include "data_controls.h"
#include "data_source.h"

namespace missiva {

namespace {

// "Adresse" page geometry: a column of labels, edits from kEditX to the page's right margin.
constexpr int kLabelX = 4;
constexpr int kLabelWidth = 76;
constexpr int kEditX = 81;
constexpr int kTop = 8;
constexpr int kRowStep = 30;
constexpr int kNarrowest = 16;  // an edit never shrinks below this, however narrow the page

// "Libre" page geometry.
constexpr int kFreeLabelWidth = 104;
constexpr int kFreeEditX = 113;

const char* const kContactCaptions[8] = {
    "Téléphone Bureau 1", "Téléphone Bureau 2", "Télécopie  Bureau", "Téléphone Mobile",
    "Téléphone Domicile", "Télécopie Domicile", "Email 1",           "Email 2"};

QString lowerName(const char* field) {
    return QString::fromLatin1(field).toLower();
}

DBEdit* boundEdit(TForm_adrs& form, const char* field, QWidget* parent) {
    auto* edit = new DBEdit(*form.DataSource_adrs, QString::fromLatin1(field), parent);
    edit->setObjectName(QStringLiteral("DBEdit_") + lowerName(field));
    return edit;
}

QLabel* rowLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// Removes what the window put on a page before this part fills it.
void clearPage(QWidget* page) {
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
    delete page->layout();
}

}  // namespace

bool isTelephoneField(int i) {
    return i == 0 || i == 1 || i == 3 || i == 4;
}

AddressPages::AddressPages(TForm_adrs& form) : QObject(&form), form_(form) {
    setObjectName(QStringLiteral("AddressPages"));
    buildAddressPage();
    buildContactPage();
    buildSelectionPage();
    buildFreePage();
    form_.TabSheet_adresse->installEventFilter(this);
    form_.TabSheet_libre->installEventFilter(this);
    Panel_adresseResize(form_.TabSheet_adresse->width());
    Panel_libreResize(form_.TabSheet_libre->width());
}

void AddressPages::buildAddressPage() {
    QWidget* page = form_.TabSheet_adresse;
    clearPage(page);
    const int rowHeight = QLineEdit().sizeHint().height();
    auto place = [&](QWidget* w, int x, int row, int width) {
        w->setGeometry(x, kTop + row * kRowStep, width, rowHeight);
    };
    auto label = [&](const QString& text, int x, int row, int width = kLabelWidth) {
        QLabel* l = rowLabel(text, page);
        l->setGeometry(x, kTop + row * kRowStep - 4, width, rowHeight + 8);
        return l;
    };

    label(QStringLiteral("Fiche N°"), kLabelX, 0);
    DBEdit_numdesti = boundEdit(form_, "NUMDESTI", page);
    DBEdit_numdesti->setFieldReadOnly(true);
    DBEdit_numdesti->setFocusPolicy(Qt::NoFocus);
    place(DBEdit_numdesti, kEditX, 0, 80);
    EnvelopButton = new QToolButton(page);
    EnvelopButton->setObjectName(QStringLiteral("EnvelopButton"));
    EnvelopButton->setIcon(buttonGlyph(QStringLiteral("mail-message")));
    EnvelopButton->setToolTip(QStringLiteral("Imprime une enveloppe"));
    EnvelopButton->setAutoRaise(true);
    EnvelopButton->setEnabled(false);

    label(QStringLiteral("Titre"), kLabelX, 1);
    DBComboBox_titre = new DBComboBox(*form_.DataSource_adrs, QStringLiteral("TITRE"), page);
    DBComboBox_titre->setObjectName(QStringLiteral("DBComboBox_titre"));
    place(DBComboBox_titre, kEditX, 1, 110);
    label(QStringLiteral("Prénom"), 196, 1, 56);
    DBEdit_prenom = boundEdit(form_, "PRENOM", page);

    label(QStringLiteral("Nom"), kLabelX, 2);
    DBEdit_destinatai = boundEdit(form_, "DESTINATAI", page);
    label(QStringLiteral("Société"), kLabelX, 3);
    DBEdit_societe = boundEdit(form_, "SOCIETE", page);
    label(QStringLiteral("Adresse"), kLabelX, 4);
    DBEdit_adresse1 = boundEdit(form_, "ADRESSE1", page);
    label(QStringLiteral("Suite Adresse"), kLabelX, 5);
    DBEdit_adresse2 = boundEdit(form_, "ADRESSE2", page);

    // Its label wraps onto the postal-code controls' row, which has none of its own.
    QLabel* town = label(QStringLiteral("Code Pays, Code P + Ville"), kLabelX, 6);
    town->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    town->setGeometry(kLabelX, kTop + 6 * kRowStep + 2, kLabelWidth, kRowStep + rowHeight);
    DBEdit_codepays = boundEdit(form_, "CODEPAYS", page);
    DBEdit_codepays->setMaxLength(3);
    place(DBEdit_codepays, kEditX, 6, 36);
    DBEdit_code_po = boundEdit(form_, "CODE_PO", page);
    place(DBEdit_code_po, 120, 6, 57);
    DBEdit_ville = boundEdit(form_, "VILLE", page);
    Panel_codep_controls = new QWidget(page);
    Panel_codep_controls->setObjectName(QStringLiteral("Panel_codep_controls"));

    label(QStringLiteral("Pays"), kLabelX, 8);
    DBEdit_pays = boundEdit(form_, "PAYS", page);
}

void AddressPages::buildContactPage() {
    QWidget* page = form_.TabSheet_tel;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setVerticalSpacing(6);
    for (int i = 0; i < 8; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(kContactCaptions[i]), page), i, 0);
        contactEdits[size_t(i)] = boundEdit(form_, kContactFields[i], page);
        grid->addWidget(contactEdits[size_t(i)], i, 1);
        auto* button = new QToolButton(page);
        button->setObjectName(QStringLiteral("SpeedButton_") + lowerName(kContactFields[i]));
        button->setText(isTelephoneField(i) ? QStringLiteral("Appeler") : QStringLiteral("Envoyer"));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumWidth(70);
        // Dialing, faxing and e-mailing arrive with their own parts, which enable the buttons.
        button->setEnabled(false);
        contactButtons[size_t(i)] = button;
        grid->addWidget(button, i, 2);
        // E-mail addresses are typed and copied, not sent by a double click.
        if (i < 6) contactEdits[size_t(i)]->installEventFilter(this);
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(8, 1);
}

void AddressPages::buildSelectionPage() {
    // Groups above, criterion below: side by side, a narrow record part would cut the group names and
    // the criterion button's long caption.
    QWidget* page = form_.TabSheet_select;
    auto* row = new QVBoxLayout(page);
    row->setContentsMargins(8, 8, 8, 8);

    auto* groups = new QGridLayout;
    groups->setVerticalSpacing(4);
    for (int g = 0; g < 8; ++g) {
        DBCheckBox_select[size_t(g)] =
            new DBCheckBox(*form_.DataSource_adrs, QStringLiteral("SELECT_%1").arg(g + 1), QString(), page);
        DBCheckBox_select[size_t(g)]->setObjectName(QStringLiteral("DBCheckBox_select_%1").arg(g + 1));
        groups->addWidget(DBCheckBox_select[size_t(g)], g, 0);
        Button_groupe[size_t(g)] = new QPushButton(QStringLiteral("Ne voir que ---->"), page);
        Button_groupe[size_t(g)]->setObjectName(QStringLiteral("Button_groupe_%1").arg(g + 1));
        groups->addWidget(Button_groupe[size_t(g)], g, 1);
    }
    Button_voir_tout = new QPushButton(QStringLiteral("Voir tout le fichier"), page);
    Button_voir_tout->setObjectName(QStringLiteral("Button_voir_tout"));
    groups->addWidget(Button_voir_tout, 8, 1);
    groups->setColumnStretch(0, 1);
    row->addLayout(groups);

    auto* criterion = new QGroupBox(page);
    criterion->setObjectName(QStringLiteral("GroupBox_critere"));
    auto* form = new QGridLayout(criterion);
    form->addWidget(new QLabel(QStringLiteral("Champ"), criterion), 0, 0);
    ComboBox_champ = new QComboBox(criterion);
    ComboBox_champ->setObjectName(QStringLiteral("ComboBox_champ"));
    form->addWidget(ComboBox_champ, 1, 0);
    form->addWidget(new QLabel(QStringLiteral("Condition"), criterion), 0, 1);
    ComboBox_condition = new QComboBox(criterion);
    ComboBox_condition->setObjectName(QStringLiteral("ComboBox_condition"));
    ComboBox_condition->addItems(
        {QStringLiteral(" = "), QStringLiteral(" <> "), QStringLiteral(" > "), QStringLiteral(" < ")});
    form->addWidget(ComboBox_condition, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Critère de comparaison"), criterion), 2, 0, 1, 2);
    Edit_critere = new QLineEdit(criterion);
    Edit_critere->setObjectName(QStringLiteral("Edit_critere"));
    form->addWidget(Edit_critere, 3, 0, 1, 2);
    Label_expression = new QLabel(criterion);
    Label_expression->setObjectName(QStringLiteral("Label_expression"));
    Label_expression->setFrameShape(QFrame::StyledPanel);
    Label_expression->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addWidget(Label_expression, 4, 0, 1, 2);
    Button_critere =
        new QPushButton(QStringLiteral("Ne voir que les fiches correspondant au critère entré"), criterion);
    Button_critere->setObjectName(QStringLiteral("Button_critere"));
    form->addWidget(Button_critere, 5, 0, 1, 2);
    form->setColumnStretch(0, 2);
    form->setColumnStretch(1, 1);
    row->addWidget(criterion);
    row->addStretch(1);
}

void AddressPages::buildFreePage() {
    QWidget* page = form_.TabSheet_libre;
    const int rowHeight = QLineEdit().sizeHint().height();
    Label_libre_titre =
        new QLabel(QStringLiteral("Entrez ici vos données personnelles sur cette fiche Contact"), page);
    Label_libre_titre->setObjectName(QStringLiteral("Label_libre_titre"));
    Label_libre_titre->setGeometry(kLabelX + 4, kTop, 400, rowHeight);
    for (int i = 0; i < 8; ++i) {
        const int y = kTop + (i + 1) * kRowStep;
        Label_libre[size_t(i)] = new QLabel(page);
        Label_libre[size_t(i)]->setObjectName(QStringLiteral("Label_libre_%1").arg(i + 1));
        Label_libre[size_t(i)]->setGeometry(kLabelX + 4, y, kFreeLabelWidth, rowHeight);
        const std::string field = "LIBRE_" + std::to_string(i + 1);
        DBEdit_libre[size_t(i)] = boundEdit(form_, field.c_str(), page);
        DBEdit_libre[size_t(i)]->setGeometry(kFreeEditX, y, 100, rowHeight);
    }
}

std::vector<QWidget*> AddressPages::entryControls() const {
    std::vector<QWidget*> controls = {DBComboBox_titre, DBEdit_destinatai, DBEdit_prenom,   DBEdit_societe,
                                      DBEdit_adresse1,  DBEdit_adresse2,   DBEdit_codepays, DBEdit_code_po,
                                      DBEdit_ville,     DBEdit_pays};
    controls.insert(controls.end(), contactEdits.begin(), contactEdits.end());
    for (DBEdit* strip : form_.Panel_nom->findChildren<DBEdit*>()) controls.push_back(strip);
    return controls;
}

void AddressPages::Panel_adresseResize(int width) {
    auto widen = [&](QWidget* w, int less) { w->resize(std::max(kNarrowest, width - less), w->height()); };
    const int rowHeight = DBEdit_destinatai->sizeHint().height();
    DBEdit_prenom->setGeometry(256, kTop + kRowStep, 0, rowHeight);
    DBEdit_destinatai->setGeometry(kEditX, kTop + 2 * kRowStep, 0, rowHeight);
    DBEdit_societe->setGeometry(kEditX, kTop + 3 * kRowStep, 0, rowHeight);
    DBEdit_adresse1->setGeometry(kEditX, kTop + 4 * kRowStep, 0, rowHeight);
    DBEdit_adresse2->setGeometry(kEditX, kTop + 5 * kRowStep, 0, rowHeight);
    DBEdit_ville->setGeometry(181, kTop + 6 * kRowStep, 0, rowHeight);
    DBEdit_pays->setGeometry(kEditX, kTop + 8 * kRowStep, 0, rowHeight);
    for (QWidget* w : {static_cast<QWidget*>(DBEdit_destinatai), static_cast<QWidget*>(DBEdit_societe),
                       static_cast<QWidget*>(DBEdit_adresse1), static_cast<QWidget*>(DBEdit_adresse2),
                       static_cast<QWidget*>(DBEdit_pays)})
        widen(w, 89);
    widen(DBEdit_ville, 189);
    widen(DBEdit_prenom, 264);
    Panel_codep_controls->setGeometry(kEditX, kTop + 7 * kRowStep - 2, std::max(kNarrowest, width - 89),
                                      rowHeight + 4);
    EnvelopButton->setGeometry(std::max(kEditX + 84, width - 8 - 30), kTop - 2, 30, rowHeight + 4);
}

void AddressPages::Panel_libreResize(int width) {
    for (DBEdit* edit : DBEdit_libre) edit->resize(std::max(kNarrowest, width - 121), edit->height());
}

bool AddressPages::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == form_.TabSheet_adresse) Panel_adresseResize(form_.TabSheet_adresse->width());
        if (watched == form_.TabSheet_libre) Panel_libreResize(form_.TabSheet_libre->width());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // A double click on a telephone or fax number runs the button beside it.
        for (size_t i = 0; i < contactEdits.size(); ++i)
            if (watched == contactEdits[i]) contactButtons[i]->click();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace missiva
