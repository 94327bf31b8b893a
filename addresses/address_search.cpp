// The search panel's controller: its widgets inside the main window's Panel_recherche, the wiring of the
// button "Recherche une fiche", the field choice, the edit and the letter and digit buttons, and the
// panel's hand-made layout (fixed pixel offsets, one line or stacked).
#include "address_search.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <exception>

#include "address_key_search.h"
#include "adresse.h"
#include "data_module.h"
#include "data_source.h"
#include "table_model.h"

namespace missiva {

namespace {

constexpr int kMargin = 2;     // the panel's first row and left edge
constexpr int kMinEdit = 80;   // narrowest value edit
constexpr int kMaxEdit = 320;  // a value is a name or a town: wider only spreads it out

// Left edge of button i of a row of buttons as wide as one character each, 26 to the letter row.
int buttonLeft(int i) {
    return i * TAddressSearch::kLetterRowWidth / 26;
}

void place(QWidget* widget, int x, int y, int width, int height) {
    widget->setGeometry(x, y, width, height);
}

int bottomOf(const QWidget* widget) {
    return widget->y() + widget->height();
}

int rightOf(const QWidget* widget) {
    return widget->x() + widget->width();
}

QBoxLayout* columnOf(QWidget* part) {
    return qobject_cast<QBoxLayout*>(part->layout());
}

}  // namespace

TAddressSearch::TAddressSearch(TForm_adrs& form, TDataModule1& data)
    : QObject(&form), Panel_recherche(form.Panel_recherche), form_(form), data_(data) {
    setObjectName(QStringLiteral("AddressSearch"));
    build();
    Panel_recherche->hide();

    form_.SpeedButton_rech->setEnabled(true);
    connect(form_.SpeedButton_rech, &QToolButton::clicked, this, [this] { SpeedButton_RechClick(); });
    connect(ComboBox_rech, &QComboBox::currentIndexChanged, this, [this] { ComboBox_rechChange(); });
    connect(Edit_rech, &QLineEdit::textChanged, this, [this] { Edit_rechChange(); });
    // Every move of the book shows the new correspondent's value, except the moves of the search itself,
    // which must not overwrite what is being typed.
    connect(form_.DataSource_adrs, &DataSource::rowChanged, this, [this] {
        if (!searching_) aff_rech();
    });
    Edit_rech->installEventFilter(this);
    form_.DBGrid_adrs->installEventFilter(this);
    // The list and record parts change size with the window and the splitter, and show or hide with
    // the view: the panel follows them.
    form_.Panel_gauche_haut->installEventFilter(this);
    form_.Panel_droite_bas->installEventFilter(this);
    for (QAction* view : {form_.En_grille1, form_.Vertical1, form_.Horizontal1, form_.Mono_fiche1})
        connect(view, &QAction::triggered, this, [this] {
            if (!shown_) return;
            placePanel();
            mform_rech();
        });
}

void TAddressSearch::build() {
    Label_rech = new QLabel(QStringLiteral("Rechercher par .: "), Panel_recherche);
    Label_rech->setObjectName(QStringLiteral("Label_rech"));
    ComboBox_rech = new QComboBox(Panel_recherche);
    ComboBox_rech->setObjectName(QStringLiteral("ComboBox_rech"));
    ComboBox_rech->setToolTip(QStringLiteral("Choisir le champ à rechercher"));
    for (const SearchField& f : kSearchFields) ComboBox_rech->addItem(QString::fromUtf8(f.entry));
    ComboBox_rech->setCurrentIndex(0);
    Label_valeur = new QLabel(QStringLiteral("Valeur à rechercher"), Panel_recherche);
    Label_valeur->setObjectName(QStringLiteral("Label_valeur"));
    Edit_rech = new QLineEdit(Panel_recherche);
    Edit_rech->setObjectName(QStringLiteral("Edit_rech"));
    Edit_rech->setToolTip(QStringLiteral("Choisir la valeur à rechercher"));
    Label_rech->setBuddy(ComboBox_rech);
    Label_valeur->setBuddy(Edit_rech);
    for (QLabel* label : {Label_rech, Label_valeur}) label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    Panel_lettres =
        buildButtonRow(QStringLiteral("Panel_lettres"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                       kLetterRowWidth, SpeedButton_lettres.data());
    Panel_chiffres = buildButtonRow(QStringLiteral("Panel_chiffres"), QStringLiteral("0123456789"),
                                    buttonLeft(10), SpeedButton_chiffres.data());
}

QWidget* TAddressSearch::buildButtonRow(const QString& name, const QString& captions, int width,
                                        QToolButton** buttons) {
    auto* row = new QWidget(Panel_recherche);
    row->setObjectName(name);
    // The row is as wide as it always was (26 buttons in 270 pixels): the captions take the largest
    // font whose widest character still fits in the narrowest button.
    QFont font = row->font();
    int pixels = QFontInfo(font).pixelSize();
    font.setPixelSize(pixels);
    const int narrowest = buttonLeft(1) - buttonLeft(0) - 1;
    auto widest = [](const QFont& f) {
        const QFontMetrics metrics(f);
        int w = 0;  // over both rows, so that letters and digits look alike
        for (QChar c : QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
            w = std::max(w, metrics.horizontalAdvance(c));
        return w;
    };
    while (pixels > 7 && widest(font) > narrowest) font.setPixelSize(--pixels);
    const int height = QFontMetrics(row->font()).height() + 6;
    row->resize(width, height);
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QToolButton(row);
        button->setObjectName(QStringLiteral("SpeedButton_") + captions[i]);
        button->setText(captions[i]);
        button->setFont(font);
        button->setAutoRaise(false);
        button->setFocusPolicy(Qt::NoFocus);  // the focus belongs to the edit the button fills
        // Styles pad tool buttons for an icon: one character has to fit in its tenth of the row.
        button->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; margin: 0px; }"));
        place(button, buttonLeft(i), 0, buttonLeft(i + 1) - buttonLeft(i), height);
        connect(button, &QToolButton::clicked, this, [this, button] { SpeedButton_AClick(button); });
        buttons[i] = button;
    }
    return row;
}

TAddressSearch* attachAddressSearch(TForm_adrs& form, TDataModule1& data, Settings& /*settings*/) {
    return form.adopt(new TAddressSearch(form, data));
}

// --- Handlers ---

void TAddressSearch::SpeedButton_RechClick() {
    placePanel();
    if (shown_) {
        shown_ = false;
        Panel_recherche->hide();
    } else {
        shown_ = true;
        Panel_recherche->show();
        mform_rech();
        form_.test_post();
        dbase::Table& table = data_.Table_adrs;
        if (table.isOpen()) {
            const int position = AddressKeySearch::positionOfTag(table.indexName());
            if (position >= 0) ComboBox_rech->setCurrentIndex(position);
        }
        Edit_rech->setFocus();
        aff_rech();
        Edit_rech->selectAll();
    }
    if (form_.PageControl1->currentWidget() == form_.TabSheet_cour && onLettersLayout) onLettersLayout();
}

void TAddressSearch::ComboBox_rechChange() {
    try {
        AddressKeySearch::selectIndex(data_.Table_adrs, ComboBox_rech->currentIndex());
    } catch (const std::exception& e) {
        showEngineError(e);
        return;
    }
    if (ComboBox_rech->hasFocus()) recherche();
}

void TAddressSearch::Edit_rechChange() {
    if (settingText_) return;
    if (Edit_rech->hasFocus()) recherche();
}

void TAddressSearch::SpeedButton_AClick(QToolButton* button) {
    setEditText(button->text());
    Edit_rech->setFocus();
    Edit_rech->setCursorPosition(1);
    recherche();
}

bool TAddressSearch::Edit_rechKeyDown(QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Down && key != Qt::Key_Up) return false;
    if (key == Qt::Key_Down)
        form_.SpeedButton_nextClick();
    else
        form_.SpeedButton_prevClick();
    aff_rech();
    if (form_.Form_Mode() != kSingleView) form_.DBGrid_adrs->setFocus();
    return true;
}

void TAddressSearch::recherche() {
    const int position = ComboBox_rech->currentIndex();
    if (!AddressKeySearch::validPosition(position)) return;
    searching_ = true;
    try {
        AddressKeySearch::search(data_.Table_adrs, position, Edit_rech->text().toStdString());
    } catch (const std::exception& e) {
        searching_ = false;
        showEngineError(e);
        return;
    }
    searching_ = false;
}

void TAddressSearch::aff_rech() {
    if (!shown_) return;
    dbase::Table& table = data_.Table_adrs;
    try {
        setEditText(
            QString::fromStdString(AddressKeySearch::currentValue(table, ComboBox_rech->currentIndex())));
    } catch (const std::exception& e) {
        showEngineError(e);
        return;
    }
    Edit_rech->selectAll();
}

void TAddressSearch::setEditText(const QString& text) {
    // Filling the edit is no keystroke: it must not search again, which would move from the second of
    // two equal names back to the first.
    settingText_ = true;
    Edit_rech->setText(text);
    settingText_ = false;
}

// --- Layout ---

void TAddressSearch::placePanel() {
    QWidget* part = form_.Form_Mode() == kSingleView ? form_.Panel_droite_bas : form_.Panel_gauche_haut;
    if (Panel_recherche->parentWidget() == part) return;
    if (QBoxLayout* old = columnOf(Panel_recherche->parentWidget())) old->removeWidget(Panel_recherche);
    Panel_recherche->setParent(part);
    if (QBoxLayout* column = columnOf(part)) column->insertWidget(0, Panel_recherche);
    Panel_recherche->setVisible(shown_);
}

void TAddressSearch::mform_rech() {
    form_.Panel_nom->setVisible(form_.Form_Mode() == kSingleView);
    if (!shown_ || layingOut_) return;
    layingOut_ = true;
    // The column holding the panel has no margins: the panel is as wide as its part, which is known
    // here even before the part's layout has run.
    const int width = Panel_recherche->parentWidget()->width();
    const int rowHeight = std::max(ComboBox_rech->sizeHint().height(), Edit_rech->sizeHint().height());
    const QFontMetrics metrics(Label_rech->font());
    const int labelWidth = std::max(metrics.horizontalAdvance(Label_rech->text()),
                                    metrics.horizontalAdvance(Label_valeur->text())) +
                           10;
    const int comboWidth = std::max(ComboBox_rech->sizeHint().width(), 110);

    place(Label_rech, kMargin, kMargin, labelWidth, rowHeight);
    place(ComboBox_rech, rightOf(Label_rech), kMargin, comboWidth, rowHeight);
    stacked_ = width < 2 * kLetterRowWidth + 10;
    if (stacked_) {
        place(Label_valeur, kMargin, bottomOf(Label_rech) + 4, labelWidth, rowHeight);
        const int editLeft = ComboBox_rech->x();
        place(Edit_rech, editLeft, bottomOf(Label_rech) + 5,
              std::clamp(width - editLeft - 4, kMinEdit, kMaxEdit), rowHeight);
        Panel_lettres->move(kMargin, bottomOf(Label_valeur) + 4);
        Panel_chiffres->move(Panel_lettres->x(), bottomOf(Panel_lettres));
    } else {
        const int valueWidth = metrics.horizontalAdvance(Label_valeur->text()) + 6;
        place(Label_valeur, rightOf(ComboBox_rech) + 10, ComboBox_rech->y(), valueWidth, rowHeight);
        const int editLeft = rightOf(Label_valeur) + 10;
        place(Edit_rech, editLeft, ComboBox_rech->y(), std::clamp(width - editLeft - 4, kMinEdit, kMaxEdit),
              rowHeight);
        Panel_lettres->move(kMargin, bottomOf(Label_rech) + 4);
        Panel_chiffres->move(rightOf(Panel_lettres), Panel_lettres->y());
    }
    Panel_recherche->setFixedHeight(bottomOf(Panel_chiffres));
    layingOut_ = false;
}

bool TAddressSearch::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == Edit_rech) {
        if (type == QEvent::KeyPress && Edit_rechKeyDown(static_cast<QKeyEvent*>(event))) return true;
    } else if (watched == form_.DBGrid_adrs) {
        if (type == QEvent::KeyRelease) aff_rech();
    } else if (shown_ && (type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide)) {
        placePanel();
        if (watched == Panel_recherche->parentWidget()) mform_rech();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace missiva
