// Data-aware controls and the record navigator.
#include "data_controls.h"

#include <QHBoxLayout>

#include "ui_services.h"

namespace missiva {

// --- FieldLink ---

FieldLink::FieldLink(QObject* owner, std::function<void()> refresh)
    : owner_(owner), refresh_(std::move(refresh)) {}

void FieldLink::setDataSource(DataSource* source) {
    for (auto& c : connections_) QObject::disconnect(c);
    source_ = source;
    connectSource();
    refresh_();
}

void FieldLink::setFieldName(const QString& name) {
    fieldName_ = name;
    refresh_();
}

void FieldLink::connectSource() {
    if (!source_) return;
    auto again = [this] {
        if (!writing_) refresh_();
    };
    connections_[0] = connect(source_, &DataSource::rowChanged, this, again);
    connections_[1] = connect(source_, &DataSource::dataChanged, this, again);
    connections_[2] = connect(source_, &DataSource::stateChanged, this, again);
    connections_[3] = connect(source_, &DataSource::activeChanged, this, again);
    connections_[4] =
        connect(source_, &DataSource::fieldChanged, this, [this](int field, const QObject* writer) {
            if (!writing_ && writer != owner_ && field == this->field()) refresh_();
        });
}

int FieldLink::field() const {
    if (!source_ || fieldName_.isEmpty() || !source_->isOpen()) return -1;
    std::string name = fieldName_.toStdString();
    return source_->table().hasField(name) ? source_->table().fieldIndex(name) : -1;
}

const dbase::FieldDef* FieldLink::fieldDef() const {
    int f = field();
    return f >= 0 ? &source_->table().field(f) : nullptr;
}

bool FieldLink::canWrite() const {
    return field() >= 0 && !source_->table().readOnly();
}

QString FieldLink::text() const {
    int f = field();
    return f >= 0 ? source_->fieldText(f) : QString();
}

bool FieldLink::write(const QString& text) {
    int f = field();
    if (f < 0) return false;
    writing_ = true;
    try {
        source_->setFieldValue(f, text, owner_);
    } catch (const std::exception& e) {
        writing_ = false;
        showEngineError(e);
        return false;
    }
    writing_ = false;
    return true;
}

// --- DBEdit ---

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent), link_(this, [this] { refresh(); }) {
    connect(this, &QLineEdit::textEdited, this, &DBEdit::onEdited);
    refresh();
}

DBEdit::DBEdit(DataSource& source, const QString& field, QWidget* parent) : DBEdit(parent) {
    link_.setFieldName(field);
    link_.setDataSource(&source);
}

void DBEdit::setFieldReadOnly(bool on) {
    fieldReadOnly_ = on;
    refresh();
}

void DBEdit::refresh() {
    const dbase::FieldDef* def = link_.fieldDef();
    int length = 32767;
    if (def && def->type != dbase::FieldType::Memo)
        length = def->type == dbase::FieldType::Date ? 10 : def->length;
    if (maxLength() != length) setMaxLength(length);
    setReadOnly(fieldReadOnly_ || !link_.canWrite());
    QString shown = link_.text();
    if (text() != shown) setText(shown);
}

void DBEdit::onEdited(const QString& text) {
    if (!link_.write(text)) refresh();
}

// --- DBCheckBox ---

DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent), link_(this, [this] { refresh(); }) {
    // clicked() comes from the person only, never from setChecked().
    connect(this, &QCheckBox::clicked, this, [this](bool checked) {
        if (!link_.write(checked ? QStringLiteral("Vrai") : QStringLiteral("Faux"))) refresh();
    });
    refresh();
}

DBCheckBox::DBCheckBox(DataSource& source, const QString& field, const QString& caption, QWidget* parent)
    : DBCheckBox(parent) {
    setText(caption);
    link_.setFieldName(field);
    link_.setDataSource(&source);
}

void DBCheckBox::refresh() {
    setEnabled(link_.canWrite());
    bool checked = link_.text() == QLatin1String("Vrai");
    if (isChecked() != checked) setChecked(checked);
}

// --- DBComboBox ---

DBComboBox::DBComboBox(QWidget* parent) : QComboBox(parent), link_(this, [this] { refresh(); }) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(lineEdit(), &QLineEdit::textEdited, this, &DBComboBox::onUserText);
    connect(this, &QComboBox::textActivated, this, &DBComboBox::onUserText);
    refresh();
}

DBComboBox::DBComboBox(DataSource& source, const QString& field, QWidget* parent) : DBComboBox(parent) {
    link_.setFieldName(field);
    link_.setDataSource(&source);
}

void DBComboBox::setItems(const QStringList& items) {
    loading_ = true;
    clear();
    addItems(items);
    loading_ = false;
    refresh();
}

void DBComboBox::refresh() {
    loading_ = true;
    const dbase::FieldDef* def = link_.fieldDef();
    int length = def && def->type != dbase::FieldType::Memo ? def->length : 32767;
    if (lineEdit()->maxLength() != length) lineEdit()->setMaxLength(length);
    setEnabled(link_.canWrite());
    QString shown = link_.text();
    if (currentText() != shown) {
        int i = findText(shown, Qt::MatchExactly);
        if (i >= 0)
            setCurrentIndex(i);
        else
            setEditText(shown);
        if (currentText() != shown) setEditText(shown);
    }
    loading_ = false;
}

void DBComboBox::onUserText(const QString& text) {
    if (loading_) return;
    if (text == link_.text()) return;
    if (!link_.write(text)) refresh();
}

// --- DBMemo ---

namespace {

QString toScreenLines(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString toStoredLines(QString text) {
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

}  // namespace

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent), link_(this, [this] { refresh(); }) {
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::onChanged);
    refresh();
}

DBMemo::DBMemo(DataSource& source, const QString& field, QWidget* parent) : DBMemo(parent) {
    link_.setFieldName(field);
    link_.setDataSource(&source);
}

void DBMemo::setFieldReadOnly(bool on) {
    fieldReadOnly_ = on;
    refresh();
}

void DBMemo::refresh() {
    setReadOnly(fieldReadOnly_ || !link_.canWrite());
    QString shown = toScreenLines(link_.text());
    if (toPlainText() == shown) return;
    loading_ = true;
    setPlainText(shown);
    loading_ = false;
}

void DBMemo::onChanged() {
    if (loading_) return;
    QString stored = toStoredLines(toPlainText());
    if (stored == link_.text()) return;
    if (!link_.write(stored)) refresh();
}

// --- DBText ---

DBText::DBText(QWidget* parent) : QLabel(parent), link_(this, [this] { refresh(); }) {
    setTextFormat(Qt::PlainText);
    refresh();
}

DBText::DBText(DataSource& source, const QString& field, QWidget* parent) : DBText(parent) {
    link_.setFieldName(field);
    link_.setDataSource(&source);
}

void DBText::refresh() {
    QString shown = link_.text();
    if (text() != shown) setText(shown);
}

// --- DBNavigator ---

namespace {

struct CommandLook {
    const char* caption;
    const char* hint;
};

constexpr CommandLook kLooks[DBNavigator::kCommandCount] = {
    {"|<", "Premier enregistrement"},   {"<", "Enregistrement précédent"},
    {">", "Enregistrement suivant"},    {">|", "Dernier enregistrement"},
    {"+", "Insérer un enregistrement"}, {"-", "Supprimer l'enregistrement"},
    {"^", "Modifier l'enregistrement"}, {"\u2713", "Valider les modifications"},
    {"x", "Annuler les modifications"}, {"\u21bb", "Rafraîchir les données"},
};

}  // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kCommandCount; ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(kLooks[i].caption));
        b->setToolTip(QString::fromUtf8(kLooks[i].hint));
        layout->addWidget(b);
        Command command = Command(i);
        connect(b, &QToolButton::clicked, this, [this, command] { run(command); });
        buttons_[size_t(i)] = b;
    }
    updateButtons();
}

DBNavigator::DBNavigator(DataSource& source, QWidget* parent) : DBNavigator(parent) {
    setDataSource(&source);
}

void DBNavigator::setDataSource(DataSource* source) {
    for (auto& c : connections_) disconnect(c);
    source_ = source;
    if (source_) {
        connections_[0] = connect(source_, &DataSource::rowChanged, this, &DBNavigator::updateButtons);
        connections_[1] = connect(source_, &DataSource::stateChanged, this, &DBNavigator::updateButtons);
        connections_[2] = connect(source_, &DataSource::dataChanged, this, &DBNavigator::updateButtons);
        connections_[3] = connect(source_, &DataSource::activeChanged, this, &DBNavigator::updateButtons);
    }
    updateButtons();
}

void DBNavigator::setCommandVisible(Command command, bool visible) {
    buttons_[size_t(command)]->setVisible(visible);
}

bool DBNavigator::isCommandVisible(Command command) const {
    return !buttons_[size_t(command)]->isHidden();
}

bool DBNavigator::run(Command command) {
    if (!source_ || !source_->isOpen()) return false;
    dbase::Table& table = source_->table();
    try {
        switch (command) {
            case Command::First:
                table.first();
                break;
            case Command::Prior:
                table.prior();
                break;
            case Command::Next:
                table.next();
                break;
            case Command::Last:
                table.last();
                break;
            case Command::Insert:
                table.insert();
                break;
            case Command::Delete:
                if (confirmDelete_ &&
                    ui().messages().confirm(QStringLiteral("Supprimer l'enregistrement ?"),
                                            MessageButton::Ok | MessageButton::Cancel) != MessageButton::Ok)
                    return false;
                table.remove();
                break;
            case Command::Edit:
                table.edit();
                break;
            case Command::Post:
                table.post();
                break;
            case Command::Cancel:
                table.cancel();
                break;
            case Command::Refresh:
                table.refresh();
                break;
        }
    } catch (const std::exception& e) {
        showEngineError(e);
        updateButtons();
        return false;
    }
    updateButtons();
    emit commandDone(command);
    return true;
}

void DBNavigator::updateButtons() {
    bool open = source_ && source_->isOpen();
    bool editing = open && source_->isEditing();
    bool hasRow = open && source_->table().recNo() != 0;
    bool writable = open && !source_->table().readOnly();
    bool bof = !open || source_->table().bof();
    bool eof = !open || source_->table().eof();
    auto enable = [this](Command c, bool on) { buttons_[size_t(c)]->setEnabled(on); };
    enable(Command::First, open && (!bof || editing));
    enable(Command::Prior, open && (!bof || editing));
    enable(Command::Next, open && (!eof || editing));
    enable(Command::Last, open && (!eof || editing));
    enable(Command::Insert, writable);
    enable(Command::Delete, writable && (hasRow || editing));
    enable(Command::Edit, writable && hasRow && !editing);
    enable(Command::Post, editing);
    enable(Command::Cancel, editing);
    enable(Command::Refresh, open);
}

}  // namespace missiva
