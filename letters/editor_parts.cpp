// Construction of the letter editor's widgets, their glyphs and the ruler's drawing.
#include "editor_parts.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "button_glyphs.h"

namespace missiva {

namespace {

constexpr const char* kHintProperty = "missivaHint";
constexpr int kRowHeight = 30;
constexpr int kButtonSize = 26;

// The formatting buttons have no bundled drawing and most desktops' themes lack some of them: each is
// drawn here, so the bar looks the same everywhere and no button is blank.
QPixmap drawnPixmap(const QString& name, const QColor& ink) {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 1.6));
    auto letter = [&](const QString& text, bool bold, bool italic, bool underline) {
        QFont f(QStringLiteral("Liberation Serif"));
        f.setPixelSize(16);
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        p.setFont(f);
        p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, text);
    };
    auto lines = [&](std::initializer_list<std::pair<int, int>> spans) {
        int y = 4;
        for (auto [from, to] : spans) {
            p.drawLine(from, y, to, y);
            y += 4;
        }
    };
    if (name == QLatin1String("bold")) {
        letter(QStringLiteral("G"), true, false, false);
    } else if (name == QLatin1String("italic")) {
        letter(QStringLiteral("I"), false, true, false);
    } else if (name == QLatin1String("underline")) {
        letter(QStringLiteral("S"), false, false, true);
    } else if (name == QLatin1String("left")) {
        lines({{2, 18}, {2, 12}, {2, 18}, {2, 10}});
    } else if (name == QLatin1String("center")) {
        lines({{2, 18}, {6, 14}, {2, 18}, {5, 15}});
    } else if (name == QLatin1String("right")) {
        lines({{2, 18}, {8, 18}, {2, 18}, {10, 18}});
    } else if (name == QLatin1String("bullets")) {
        p.setBrush(ink);
        for (int y : {5, 10, 15}) {
            p.drawEllipse(QPointF(4, y), 1.5, 1.5);
            p.drawLine(8, y, 18, y);
        }
    } else if (name == QLatin1String("paragraph")) {
        letter(QStringLiteral("¶"), true, false, false);
    } else if (name == QLatin1String("field")) {
        letter(QStringLiteral("#"), true, false, false);
    } else if (name == QLatin1String("preview")) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 2, 12, 16));
        p.setPen(QPen(ink, 1));
        for (int y : {6, 9, 12, 15}) p.drawLine(6, y, 14, y);
    } else if (name == QLatin1String("printer") || name == QLatin1String("draft")) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 2, 10, 6));
        p.setBrush(QColor(180, 180, 180));
        p.drawRoundedRect(QRectF(2, 8, 16, 7), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 13, 10, 5));
        if (name == QLatin1String("draft")) {
            p.setPen(QPen(QColor(0, 0, 200), 1));
            p.drawLine(6, 16, 14, 16);
        }
    } else if (name == QLatin1String("fax")) {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(8);
        f.setBold(true);
        p.setFont(f);
        p.drawRect(QRectF(1.5, 4.5, 17, 11));
        p.drawText(QRect(0, 4, 20, 12), Qt::AlignCenter, QStringLiteral("FAX"));
    }
    return pixmap;
}

// A disabled control must look disabled: its glyph is drawn again in a pale ink.
QIcon drawnGlyph(const QString& name) {
    QIcon icon(drawnPixmap(name, QColor(40, 40, 40)));
    icon.addPixmap(drawnPixmap(name, QColor(165, 165, 165)), QIcon::Disabled);
    return icon;
}

QIcon glyph(const QString& themeName, const QString& drawn) {
    if (!themeName.isEmpty()) {
        QIcon icon = buttonGlyph(themeName);
        if (!icon.isNull()) return icon;
    }
    return drawnGlyph(drawn);
}

QToolButton* toolButton(QWidget* row, const QString& name, const QIcon& icon, const QString& hint,
                        bool checkable = false) {
    auto* b = new QToolButton(row);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(kButtonSize, kButtonSize);
    b->setCheckable(checkable);
    b->setFocusPolicy(Qt::NoFocus);  // the text area keeps the caret and the selection
    b->setProperty(kHintProperty, hint);
    b->setToolTip(hint);
    row->layout()->addWidget(b);
    return b;
}

QWidget* row(QWidget* bar, const QString& name) {
    auto* r = new QWidget(bar);
    r->setObjectName(name);
    r->setFixedHeight(kRowHeight);
    auto* l = new QHBoxLayout(r);
    l->setContentsMargins(4, 2, 4, 2);
    l->setSpacing(2);
    return r;
}

void gap(QWidget* row, int width) {
    static_cast<QHBoxLayout*>(row->layout())->addSpacing(width);
}

QAction* item(QMenu* menu, const QString& name, const QString& text, const QKeySequence& keys = {}) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    if (!keys.isEmpty()) a->setShortcut(keys);
    return a;
}

QMenu* menu(QMenuBar* bar, const QString& name, const QString& title) {
    QMenu* m = bar->addMenu(title);
    m->setObjectName(name);
    return m;
}

}  // namespace

RulerMarker::RulerMarker(Shape shape, QWidget* parent) : QWidget(parent), shape_(shape) {
    // Indent markers are 9 pixels wide (half-width 4), tab markers 5 (half-width 2): the ruler's
    // formulas place and read them with these half-widths.
    if (shape == Shape::Tab)
        setFixedSize(5, 8);
    else
        setFixedSize(9, 8);
    setCursor(Qt::SizeHorCursor);
}

void RulerMarker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(30, 30, 30);
    p.setPen(QPen(ink, 1));
    QPainterPath path;
    const qreal w = width();
    const qreal h = height();
    switch (shape_) {
        case Shape::FirstIndent:  // points down at the first line
            path.moveTo(0.5, 0.5);
            path.lineTo(w - 0.5, 0.5);
            path.lineTo(w / 2, h - 0.5);
            path.closeSubpath();
            p.fillPath(path, QColor(200, 210, 230));
            p.drawPath(path);
            break;
        case Shape::LeftIndent:
        case Shape::RightIndent:  // points up at the lines that follow
            path.moveTo(w / 2, 0.5);
            path.lineTo(w - 0.5, h - 0.5);
            path.lineTo(0.5, h - 0.5);
            path.closeSubpath();
            p.fillPath(path, QColor(200, 210, 230));
            p.drawPath(path);
            break;
        case Shape::Tab:
            p.setPen(QPen(ink, 2));
            p.drawLine(QPointF(1, 0), QPointF(1, h - 1));
            p.drawLine(QPointF(1, h - 1), QPointF(w, h - 1));
            break;
    }
}

RulerFace::RulerFace(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    setPalette(pal);
}

void RulerFace::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QColor(120, 120, 120));
    const int baseline = 12;
    p.drawLine(kLeftOffset, baseline, width() - kLeftOffset, baseline);
    for (int x = kLeftOffset + kTickStep; x < width() - kLeftOffset; x += kTickStep)
        p.drawLine(x, baseline - 3, x, baseline + 3);
    p.setPen(QColor(200, 200, 200));
    p.drawLine(0, height() - 1, width(), height() - 1);
}

EditorParts buildEditorParts(QWidget& window, QLineEdit& subject, QComboBox& attachments, QTextEdit& area) {
    EditorParts e;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    e.menuBar = new QMenuBar(&window);
    e.menuBar->setObjectName(QStringLiteral("MainMenu1"));
    column->setMenuBar(e.menuBar);

    e.SpeedBar = new QWidget(&window);
    e.SpeedBar->setObjectName(QStringLiteral("SpeedBar"));
    auto* rows = new QVBoxLayout(e.SpeedBar);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    column->addWidget(e.SpeedBar);

    // Row 1: character and paragraph format, insertions, view, draft print, leave.
    e.row1 = row(e.SpeedBar, QStringLiteral("Panel_ligne1"));
    e.FontName = new QComboBox(e.row1);
    e.FontName->setObjectName(QStringLiteral("FontName"));
    e.FontName->setEditable(true);
    e.FontName->setInsertPolicy(QComboBox::NoInsert);
    e.FontName->setFixedWidth(160);
    e.FontName->setProperty(kHintProperty, QStringLiteral("Police"));
    e.row1->layout()->addWidget(e.FontName);
    e.FontSize = new QLineEdit(e.row1);
    e.FontSize->setObjectName(QStringLiteral("FontSize"));
    e.FontSize->setFixedWidth(34);
    e.FontSize->setProperty(kHintProperty, QStringLiteral("Taille"));
    e.row1->layout()->addWidget(e.FontSize);
    e.UpDown1 = new QWidget(e.row1);
    e.UpDown1->setObjectName(QStringLiteral("UpDown1"));
    e.UpDown1->setFixedSize(16, 24);
    auto* updown = new QVBoxLayout(e.UpDown1);
    updown->setContentsMargins(0, 0, 0, 0);
    updown->setSpacing(0);
    for (QToolButton** b : {&e.UpDownUp, &e.UpDownDown}) {
        *b = new QToolButton(e.UpDown1);
        (*b)->setFixedSize(16, 12);
        (*b)->setFocusPolicy(Qt::NoFocus);
        (*b)->setAutoRepeat(true);
        updown->addWidget(*b);
    }
    e.UpDownUp->setObjectName(QStringLiteral("UpDown1_haut"));
    e.UpDownUp->setArrowType(Qt::UpArrow);
    e.UpDownDown->setObjectName(QStringLiteral("UpDown1_bas"));
    e.UpDownDown->setArrowType(Qt::DownArrow);
    e.row1->layout()->addWidget(e.UpDown1);
    gap(e.row1, 6);
    e.BoldButton = toolButton(e.row1, QStringLiteral("BoldButton"), glyph({}, QStringLiteral("bold")),
                              QStringLiteral("Gras"), true);
    e.ItalicButton = toolButton(e.row1, QStringLiteral("ItalicButton"), glyph({}, QStringLiteral("italic")),
                                QStringLiteral("Italique"), true);
    e.UnderlineButton = toolButton(e.row1, QStringLiteral("UnderlineButton"),
                                   glyph({}, QStringLiteral("underline")), QStringLiteral("Souligné"), true);
    gap(e.row1, 6);
    e.LeftAlign = toolButton(e.row1, QStringLiteral("LeftAlign"), glyph({}, QStringLiteral("left")),
                             QStringLiteral("Alignement à Gauche"), true);
    e.CenterAlign = toolButton(e.row1, QStringLiteral("CenterAlign"), glyph({}, QStringLiteral("center")),
                               QStringLiteral("Centré"), true);
    e.RightAlign = toolButton(e.row1, QStringLiteral("RightAlign"), glyph({}, QStringLiteral("right")),
                              QStringLiteral("Alignement à Droite"), true);
    e.LeftAlign->setProperty("tag", 0);
    e.RightAlign->setProperty("tag", 1);
    e.CenterAlign->setProperty("tag", 2);
    e.BulletsButton = toolButton(e.row1, QStringLiteral("BulletsButton"),
                                 glyph({}, QStringLiteral("bullets")), QStringLiteral("Puces"), true);
    gap(e.row1, 6);
    e.SpeedButton2 =
        toolButton(e.row1, QStringLiteral("SpeedButton2"), glyph({}, QStringLiteral("paragraph")),
                   QStringLiteral("Insère un paragraphe"));
    e.SpeedButton4 = toolButton(e.row1, QStringLiteral("SpeedButton4"), glyph({}, QStringLiteral("field")),
                                QStringLiteral("Insère un champ de donnée"));
    gap(e.row1, 6);
    e.SpeedButton1 = toolButton(e.row1, QStringLiteral("SpeedButton1"), glyph({}, QStringLiteral("preview")),
                                QStringLiteral("Ecran / Apperçu"), true);
    e.SpeedButton9 = toolButton(e.row1, QStringLiteral("SpeedButton9"), glyph({}, QStringLiteral("draft")),
                                QStringLiteral("Imprime un brouillon"));
    gap(e.row1, 6);
    e.SpeedButton5 =
        toolButton(e.row1, QStringLiteral("SpeedButton5"), glyph(QStringLiteral("application-exit"), {}),
                   QStringLiteral("Sort du traitement de texte"));
    static_cast<QHBoxLayout*>(e.row1->layout())->addStretch(1);
    rows->addWidget(e.row1);

    // Row 2: subject and the closing buttons that send the letter on.
    e.row2 = row(e.SpeedBar, QStringLiteral("Panel_ligne2"));
    e.Label_sujet = new QLabel(QStringLiteral("Sujet"), e.row2);
    e.Label_sujet->setObjectName(QStringLiteral("Label_sujet"));
    e.Label_sujet->setFixedWidth(112);
    e.row2->layout()->addWidget(e.Label_sujet);
    subject.setParent(e.row2);
    subject.setObjectName(QStringLiteral("Edit1"));
    subject.setMinimumWidth(200);
    e.row2->layout()->addWidget(&subject);
    gap(e.row2, 6);
    e.PrintButton = toolButton(e.row2, QStringLiteral("PrintButton"), glyph({}, QStringLiteral("printer")),
                               QStringLiteral("Imprime le courrier et sort"));
    e.FaxButton = toolButton(e.row2, QStringLiteral("FaxButton"), glyph({}, QStringLiteral("fax")),
                             QStringLiteral("Faxe le courrier"));
    e.SpeedButton3 =
        toolButton(e.row2, QStringLiteral("SpeedButton3"), glyph(QStringLiteral("mail-message"), {}),
                   QStringLiteral("Envoi par Courrier Electronique"));
    e.PrintButton->setProperty("tag", 10);
    e.FaxButton->setProperty("tag", 11);
    e.SpeedButton3->setProperty("tag", 12);
    rows->addWidget(e.row2);

    // Row 3: the attached files.
    e.row3 = row(e.SpeedBar, QStringLiteral("Panel_ligne3"));
    e.Label_fichiers = new QLabel(QStringLiteral("Fichiers Attaches"), e.row3);
    e.Label_fichiers->setObjectName(QStringLiteral("Label_fichiers"));
    e.Label_fichiers->setFixedWidth(112);
    e.row3->layout()->addWidget(e.Label_fichiers);
    attachments.setParent(e.row3);
    attachments.setObjectName(QStringLiteral("ComboBox1"));
    attachments.setMinimumWidth(200);
    attachments.setProperty(kHintProperty,
                            QStringLiteral("Liste des fichiers attachés (Internet Seulement)"));
    e.row3->layout()->addWidget(&attachments);
    gap(e.row3, 6);
    e.SpeedButton8 =
        toolButton(e.row3, QStringLiteral("SpeedButton8"), glyph(QStringLiteral("edit-find"), {}),
                   QStringLiteral("Visualise le fichier attaché"));
    e.SpeedButton6 = toolButton(e.row3, QStringLiteral("SpeedButton6"), glyph(QStringLiteral("list-add"), {}),
                                QStringLiteral("Attache un fichier"));
    e.SpeedButton7 =
        toolButton(e.row3, QStringLiteral("SpeedButton7"), glyph(QStringLiteral("list-remove"), {}),
                   QStringLiteral("Détruit l'attache"));
    rows->addWidget(e.row3);

    // The client area: the scroll box is placed by hand, since its width is the preview width.
    e.Panel_client = new QWidget(&window);
    e.Panel_client->setObjectName(QStringLiteral("Panel_client"));
    e.Panel_client->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(e.Panel_client, 1);
    e.ScrollBox1 = new QScrollArea(e.Panel_client);
    e.ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    e.ScrollBox1->setFrameShape(QFrame::NoFrame);
    e.ScrollBox1->setWidgetResizable(false);
    e.ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the text area scrolls itself
    e.ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    e.ScrollContent = new QWidget;
    e.ScrollContent->setObjectName(QStringLiteral("ScrollContent"));
    e.Ruler = new RulerFace(e.ScrollContent);
    e.Ruler->setObjectName(QStringLiteral("Ruler"));
    area.setParent(e.ScrollContent);
    area.setObjectName(QStringLiteral("RichEdit1"));
    area.setFrameShape(QFrame::NoFrame);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    e.ScrollBox1->setWidget(e.ScrollContent);

    e.FirstInd = new RulerMarker(RulerMarker::Shape::FirstIndent, e.Ruler);
    e.FirstInd->setObjectName(QStringLiteral("FirstInd"));
    e.FirstInd->setProperty(kHintProperty, QStringLiteral("Marge première ligne"));
    e.FirstInd->move(0, 1);
    e.LeftInd = new RulerMarker(RulerMarker::Shape::LeftIndent, e.Ruler);
    e.LeftInd->setObjectName(QStringLiteral("LeftInd"));
    e.LeftInd->setProperty(kHintProperty, QStringLiteral("Marge Lignes suivantes"));
    e.LeftInd->move(0, 15);
    e.RightInd = new RulerMarker(RulerMarker::Shape::RightIndent, e.Ruler);
    e.RightInd->setObjectName(QStringLiteral("RightInd"));
    e.RightInd->setProperty(kHintProperty, QStringLiteral("Marge droite"));
    e.RightInd->move(0, 15);
    for (int k = 0; k < 5; ++k) {
        auto* m = new RulerMarker(RulerMarker::Shape::Tab, e.Ruler);
        m->setObjectName(QStringLiteral("Image%1").arg(k + 1));
        m->setProperty(kHintProperty, QStringLiteral("Tabulation"));
        m->move(0, 14);
        e.tabMarkers[k] = m;
    }
    for (QWidget* m : {static_cast<QWidget*>(e.FirstInd), static_cast<QWidget*>(e.LeftInd),
                       static_cast<QWidget*>(e.RightInd)})
        m->setToolTip(m->property(kHintProperty).toString());
    for (RulerMarker* m : e.tabMarkers) m->setToolTip(m->property(kHintProperty).toString());
    attachments.setToolTip(attachments.property(kHintProperty).toString());

    e.RichEdit3 = new QTextEdit(&window);
    e.RichEdit3->setObjectName(QStringLiteral("RichEdit3"));
    e.RichEdit3->hide();

    // Menus.
    e.Fichier1 = menu(e.menuBar, QStringLiteral("Fichier1"), QStringLiteral("&Fichier"));
    e.EnregistrerSous1 =
        item(e.Fichier1, QStringLiteral("EnregistrerSous1"), QStringLiteral("&Enregistrer Sous"));
    e.Imprime1 = item(e.Fichier1, QStringLiteral("Imprime1"), QStringLiteral("&Imprime"));
    e.Fichier1->addSeparator();
    e.EnvoiparFax1 = item(e.Fichier1, QStringLiteral("EnvoiparFax1"), QStringLiteral("Envoi par &Fax"));
    e.EnvoiparEmail1 = item(e.Fichier1, QStringLiteral("EnvoiparEmail1"), QStringLiteral("Envoi par E&mail"));
    e.Fichier1->addSeparator();
    e.ValideretQuitter1 =
        item(e.Fichier1, QStringLiteral("ValideretQuitter1"), QStringLiteral("&Valider et Quitter"));
    e.Quitter1 = item(e.Fichier1, QStringLiteral("Quitter1"), QStringLiteral("&Quitter"));

    e.Edition1 = menu(e.menuBar, QStringLiteral("Edition1"), QStringLiteral("&Edition"));
    e.Annuler1 = item(e.Edition1, QStringLiteral("Annuler1"), QStringLiteral("&Annuler"),
                      QKeySequence(Qt::CTRL | Qt::Key_Z));
    e.Edition1->addSeparator();
    e.Couper1 = item(e.Edition1, QStringLiteral("Couper1"), QStringLiteral("&Couper"),
                     QKeySequence(Qt::CTRL | Qt::Key_X));
    e.Copier1 = item(e.Edition1, QStringLiteral("Copier1"), QStringLiteral("C&opier"),
                     QKeySequence(Qt::CTRL | Qt::Key_C));
    e.Coller1 = item(e.Edition1, QStringLiteral("Coller1"), QStringLiteral("Co&ller"),
                     QKeySequence(Qt::CTRL | Qt::Key_V));
    e.Effacer1 = item(e.Edition1, QStringLiteral("Effacer1"), QStringLiteral("&Effacer"),
                      QKeySequence(Qt::CTRL | Qt::Key_E));
    e.Edition1->addSeparator();
    e.ToutSelectionner1 = item(e.Edition1, QStringLiteral("ToutSelectionner1"),
                               QStringLiteral("&Tout Sélectionner"), QKeySequence(Qt::CTRL | Qt::Key_A));

    e.Vue1 = menu(e.menuBar, QStringLiteral("Vue1"), QStringLiteral("&Vue"));
    e.Ecran1 = item(e.Vue1, QStringLiteral("Ecran1"), QStringLiteral("&Ecran"));
    e.Apperu1 = item(e.Vue1, QStringLiteral("Apperu1"), QStringLiteral("&Apperçu"));
    e.Ecran1->setCheckable(true);
    e.Apperu1->setCheckable(true);
    e.Ecran1->setChecked(true);

    e.Format1 = menu(e.menuBar, QStringLiteral("Format1"), QStringLiteral("F&ormat"));
    e.Police1 = item(e.Format1, QStringLiteral("Police1"), QStringLiteral("&Police"));
    e.Format1->addSeparator();
    e.Gauche1 = item(e.Format1, QStringLiteral("Gauche1"), QStringLiteral("&Gauche"));
    e.Centre1 = item(e.Format1, QStringLiteral("Centre1"), QStringLiteral("&Centre"));
    e.Droite1 = item(e.Format1, QStringLiteral("Droite1"), QStringLiteral("&Droite"));
    e.Gauche1->setProperty("tag", 0);
    e.Droite1->setProperty("tag", 1);
    e.Centre1->setProperty("tag", 2);

    e.Insertion1 = menu(e.menuBar, QStringLiteral("Insertion1"), QStringLiteral("&Insertion"));
    e.insreunParagraphe1 =
        item(e.Insertion1, QStringLiteral("insreunParagraphe1"), QStringLiteral("insère un &Paragraphe"));
    e.Insrefichier1 = item(e.Insertion1, QStringLiteral("Insrefichier1"), QStringLiteral("&Insère fichier"));
    e.insreunChamp1 = item(e.Insertion1, QStringLiteral("insreunChamp1"), QStringLiteral("insère un &Champ"));
    e.Insertion1->addSeparator();
    e.Attacheunfichier1 =
        item(e.Insertion1, QStringLiteral("Attacheunfichier1"), QStringLiteral("&Attache un fichier"));
    e.Supprimelefichierattach1 = item(e.Insertion1, QStringLiteral("Supprimelefichierattach1"),
                                      QStringLiteral("&Supprime le fichier attaché"));
    e.Visualiselefichierattach1 = item(e.Insertion1, QStringLiteral("Visualiselefichierattach1"),
                                       QStringLiteral("&Visualise le fichier attaché"));

    e.Aide_menu = menu(e.menuBar, QStringLiteral("N1"), QStringLiteral("&?"));
    e.Aide1 = item(e.Aide_menu, QStringLiteral("Aide1"), QStringLiteral("&Aide"));
    e.Propos1 = item(e.Aide_menu, QStringLiteral("Propos1"), QStringLiteral("à &Propos"));

    // The window's shortcuts work wherever the focus is inside it.
    for (QAction* a : e.menuBar->findChildren<QAction*>()) a->setShortcutContext(Qt::WindowShortcut);
    return e;
}

void showHints(QWidget& window, bool on) {
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const QVariant hint = w->property(kHintProperty);
        if (hint.isValid()) w->setToolTip(on ? hint.toString() : QString());
    }
}

}  // namespace missiva
