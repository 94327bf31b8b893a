// Data-aware controls: widgets bound to one field of a data source's current row (DBEdit, DBCheckBox,
// DBComboBox, DBMemo, DBText) and the record navigator (DBNavigator). A control shows the field again
// whenever the row, the state or the data change, and writes only what the person changed.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>

#include "data_source.h"

namespace missiva {

// Binds a control to a field by name; resolves the field when the table opens and calls `refresh`
// on every change that may alter what the control shows. Changes written by `owner` itself (through
// DataSource::setFieldValue) do not call it back, so a control never re-reads what is being typed.
class FieldLink : public QObject {
    Q_OBJECT

public:
    FieldLink(QObject* owner, std::function<void()> refresh);
    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return source_; }
    void setFieldName(const QString& name);
    const QString& fieldName() const { return fieldName_; }
    // Field position, -1 when unbound, closed or absent.
    int field() const;
    const dbase::FieldDef* fieldDef() const;
    bool canWrite() const;  // bound to an open table that accepts changes
    QString text() const;   // the field's text on the current row
    // Writes a change the person made; engine errors are shown and false is returned.
    bool write(const QString& text);

private:
    void connectSource();
    QObject* owner_;
    std::function<void()> refresh_;
    QPointer<DataSource> source_;
    QString fieldName_;
    bool writing_ = false;  // the table tells of its own edit mode while the control writes: not shown
    QMetaObject::Connection connections_[5];
};

class DBEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit DBEdit(QWidget* parent = nullptr);
    DBEdit(DataSource& source, const QString& field, QWidget* parent = nullptr);
    void setDataSource(DataSource* source) { link_.setDataSource(source); }
    void setDataField(const QString& field) { link_.setFieldName(field); }
    const QString& dataField() const { return link_.fieldName(); }
    // Read-only by the form's choice (a read-only table makes the edit read-only too).
    void setFieldReadOnly(bool on);
    void refresh();

private:
    void onEdited(const QString& text);
    FieldLink link_;
    bool fieldReadOnly_ = false;
};

// "Vrai" when checked, "Faux" when not.
class DBCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit DBCheckBox(QWidget* parent = nullptr);
    DBCheckBox(DataSource& source, const QString& field, const QString& caption, QWidget* parent = nullptr);
    void setDataSource(DataSource* source) { link_.setDataSource(source); }
    void setDataField(const QString& field) { link_.setFieldName(field); }
    const QString& dataField() const { return link_.fieldName(); }
    void refresh();

private:
    FieldLink link_;
};

// An editable drop-down: the person chooses one of the items or types another text.
class DBComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit DBComboBox(QWidget* parent = nullptr);
    DBComboBox(DataSource& source, const QString& field, QWidget* parent = nullptr);
    void setDataSource(DataSource* source) { link_.setDataSource(source); }
    void setDataField(const QString& field) { link_.setFieldName(field); }
    const QString& dataField() const { return link_.fieldName(); }
    // Replaces the items; the shown text stays the field's.
    void setItems(const QStringList& items);
    void refresh();

private:
    void onUserText(const QString& text);
    FieldLink link_;
    bool loading_ = false;
};

// A multi-line text on a memo (or character) field; lines are stored ending with CR LF.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit DBMemo(QWidget* parent = nullptr);
    DBMemo(DataSource& source, const QString& field, QWidget* parent = nullptr);
    void setDataSource(DataSource* source) { link_.setDataSource(source); }
    void setDataField(const QString& field) { link_.setFieldName(field); }
    const QString& dataField() const { return link_.fieldName(); }
    void setFieldReadOnly(bool on);
    void refresh();

private:
    void onChanged();
    FieldLink link_;
    bool loading_ = false;
    bool fieldReadOnly_ = false;
};

// A read-only label showing the field.
class DBText : public QLabel {
    Q_OBJECT

public:
    explicit DBText(QWidget* parent = nullptr);
    DBText(DataSource& source, const QString& field, QWidget* parent = nullptr);
    void setDataSource(DataSource* source) { link_.setDataSource(source); }
    void setDataField(const QString& field) { link_.setFieldName(field); }
    const QString& dataField() const { return link_.fieldName(); }
    void refresh();

private:
    FieldLink link_;
};

// The record commands on a data source's table, as buttons that may be hidden. Every command also runs
// without its button (run()), which is how the browse windows use a hidden navigator.
class DBNavigator : public QWidget {
    Q_OBJECT

public:
    enum class Command { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    static constexpr int kCommandCount = 10;

    explicit DBNavigator(QWidget* parent = nullptr);
    explicit DBNavigator(DataSource& source, QWidget* parent = nullptr);
    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return source_; }

    void setCommandVisible(Command command, bool visible);
    bool isCommandVisible(Command command) const;
    QToolButton* button(Command command) const { return buttons_[size_t(command)]; }
    // Delete asks "Supprimer l'enregistrement ?" first unless switched off.
    void setConfirmDelete(bool on) { confirmDelete_ = on; }

    // Runs a command; engine errors are shown with the engine's message and stop it. Returns whether
    // the command was carried out (false too when the deletion was not confirmed).
    bool run(Command command);

signals:
    void commandDone(DBNavigator::Command command);

private:
    void updateButtons();
    QPointer<DataSource> source_;
    std::array<QToolButton*, kCommandCount> buttons_{};
    QMetaObject::Connection connections_[4];
    bool confirmDelete_ = true;
};

}  // namespace missiva
